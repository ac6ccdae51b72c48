#!/usr/bin/env bash
# The texts that the package carries, against lintian's list of misspellings:
#
#   spelling-test.sh SOURCE_DIR
#
# Lintian reads only the 8-bit strings of the binaries; most of the viewer's
# texts are UTF-16 (QStringLiteral, translations) and never reach it. So the
# string literals of src/ and plugins/, the source texts of every translation
# file (and the English translations), the desktop file, the manual page, the
# changelog and the deployment template are checked here, word by word as
# lintian does. Exit 0: none found; 1: each one is named; 77 (skipped) without
# lintian's list.
set -euo pipefail

source_dir=$(cd "${1:?SOURCE_DIR}" && pwd)
lists=/usr/share/lintian/data/spelling
if [[ ! -r $lists/corrections ]]; then
    echo "SKIP: no $lists/corrections (Debian's lintian has it)"
    exit 77
fi

cd "$source_dir"
files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(
    find src plugins -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.ts' \) -print0
    find packaging -type f ! -name '*.lintian-overrides' -print0
    printf '%s\0' deployment.ini.template
)

# Log lines that support reads and matches as they stand keep their words
# (the package's lintian overrides say the same for the binary).
kept=$'DebugEnvChecker stoped\nRfbThread stoped: \nssl error happend \nUnknwown commad:'

KEPT=$kept LISTS=$lists perl -CSD -e '
use strict;
use warnings;
my (%single, @multi);
for my $kind (qw(corrections corrections-multiword)) {
    open my $in, "<", "$ENV{LISTS}/$kind" or die "$ENV{LISTS}/$kind: $!";
    while (<$in>) {
        chomp;
        next if /^#/ || !/\|\|/;
        my ($wrong, $right) = split /\|\|/;
        if ($kind eq "corrections") { $single{$wrong} = $right }
        else { push @multi, [qr/\b($wrong)\b/i, $right] }
    }
}
my %entity = (lt => "<", gt => ">", amp => "&", quot => "\"", apos => "\x27");
my %kept = map { $_ => 1 } split /\n/, $ENV{KEPT};
my $found = 0;
for my $file (@ARGV) {
    open my $in, "<:encoding(UTF-8)", $file or die "$file: $!";
    my $text = do { local $/; <$in> };
    # [offset, text] of every piece a user or a log reader sees.
    my @pieces;
    if ($file =~ /\.ts$/) {
        my $english = $file =~ /-en\.ts$/;
        while ($text =~ m{<(source|translation)\b[^>]*>(.*?)</\1>}gs) {
            next if $1 eq "translation" && !$english;
            my ($offset, $piece) = ($-[2], $2);
            $piece =~ s/&(\w+);/$entity{$1} \/\/ " "/ge;
            $piece =~ s/<[^>]*>/ /g; # rich text
            push @pieces, [$offset, $piece];
        }
    } elsif ($file =~ /\.(cpp|h)$/) {
        while ($text =~ m{^\s*#\s*include\b[^\n]*|//[^\n]*|/\*.*?\*/|"((?:[^"\\\n]|\\.)*)"}gms) {
            push @pieces, [$-[1], $1] if defined $1 && !$kept{$1};
        }
    } else {
        push @pieces, [0, $text];
    }
    for my $piece (@pieces) {
        my ($offset, $words) = @$piece;
        my $line = 1 + (substr($text, 0, $offset) =~ tr/\n//);
        $words =~ s/\\[nt]/ /g;
        $words =~ s/\\(.)/$1/g;
        $words =~ tr/[]()//d;
        for my $word (split /\s+/, $words) {
            $word =~ s/^["\x27`]+//;
            $word =~ s/[.,;:?!"\x27`]+$//;
            next if $word =~ /^[A-Z]{1,5}$/;
            my $right = $single{lc $word} // next;
            print "$file:$line: \"$word\" should be \"$right\"\n";
            $found++;
        }
        for my $m (@multi) {
            next unless $words =~ $m->[0];
            print "$file:$line: \"$1\" should be \"$m->[1]\"\n";
            $found++;
        }
    }
}
exit($found ? 1 : 0);
' "${files[@]}" && status=0 || status=$?
if ((status == 0)); then
    echo "no misspelling that lintian knows in ${#files[@]} files"
    exit 0
fi
echo "FAILED: misspellings (above) in the texts the package carries" >&2
exit 1
