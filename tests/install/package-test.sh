#!/usr/bin/env bash
# The Debian package:
#
#   package-test.sh BUILD_DIR WORK_DIR
#
# Builds it with `cpack -G DEB` from the build's CPack configuration into
# WORK_DIR and checks with dpkg-deb that it holds the viewer, its plug-in
# beside it, the animations, the bin/ link, the copyright file, the manual
# page and the changelog (for the package's version), the folder /etc/ospray
# and the link to the deployment file there (but no such file), that its
# Installed-Size is what dpkg counts for its entries, that it has no
# maintainer script but a postrm, and that it declares the Debian packages of
# the libraries they link and of FFmpeg's, which the recorder loads when it
# first records. It installs, removes and purges the package with dpkg in a
# root of its own (under fakeroot when not run as root): the deployment file
# that the administrator made stays on removal and goes on purge. For a build
# without the sanitizers (the default, a packager's) it
# also checks that the package asks for no sanitizer runtime, that the viewer
# and its plug-in carry Debian's hardening (PIE, full RELRO with immediate
# binding, the stack protector, fortified C library calls; by readelf, and by
# hardening-check where devscripts is installed) and that lintian finds no
# error or warning, nor a hardening or spelling remark among its
# informational ones. Exit 77 (skipped) without cpack, dpkg, dpkg-deb,
# dpkg-shlibdeps, fakeroot (when not run as root) or (for such a build)
# lintian and readelf.
set -euo pipefail

build=$(cd "${1:?BUILD_DIR}" && pwd)
work=${2:?WORK_DIR}

plain=false
grep -q '^OSPRAY_SANITIZE:BOOL=OFF$' "$build/CMakeCache.txt" && plain=true
# Fortification needs the optimizer: a Debug build goes without it.
fortified=true
grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$build/CMakeCache.txt" && fortified=false

missing=()
programs=(cpack dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog)
((EUID == 0)) || programs+=(fakeroot)
if $plain; then programs+=(lintian readelf); fi
for program in "${programs[@]}"; do
    command -v "$program" >/dev/null 2>&1 || missing+=("$program")
done
if ((${#missing[@]})); then
    echo "SKIP: missing programs: ${missing[*]} (Debian's cmake, dpkg-dev, binutils, fakeroot and lintian have them)"
    exit 77
fi

fail() {
    printf 'FAILED: %s\n' "$1" >&2
    [[ -z "${2:-}" || ! -s "$2" ]] || tail -n 40 "$2" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work") >"$work/cpack.log" 2>&1 ||
    fail "cpack -G DEB" "$work/cpack.log"
shopt -s nullglob
packages=("$work"/ospray_*.deb)
((${#packages[@]} == 1)) || fail "cpack made ${#packages[@]} packages named ospray_*.deb" "$work/cpack.log"
package=${packages[0]}
echo "built $(basename "$package")"

dpkg-deb -c "$package" >"$work/contents.txt"
for path in ./usr/lib/ospray/ospray ./usr/lib/ospray/webrtc-plugin ./usr/lib/ospray/progress_indeterminate_normal.gif \
    ./usr/share/applications/ospray.desktop ./usr/share/doc/ospray/copyright \
    ./usr/share/man/man1/ospray.1.gz ./usr/share/doc/ospray/changelog.gz; do
    grep -qE -- " $path\$" "$work/contents.txt" || fail "the package lacks $path" "$work/contents.txt"
done
grep -qE -- ' \./usr/bin/ospray -> \.\./lib/ospray/ospray$' "$work/contents.txt" ||
    fail "the package lacks the link usr/bin/ospray" "$work/contents.txt"
echo "it holds the viewer, its plug-in, the animations, the bin/ link, the copyright file, the manual page and the changelog"
# The site's deployment file lives in /etc/ospray, reached through a link
# beside the viewer; the package holds the folder and the link, never the file.
grep -qE -- '^d.* \./etc/ospray/$' "$work/contents.txt" || fail "the package lacks the folder etc/ospray" "$work/contents.txt"
grep -qE -- ' \./usr/lib/ospray/deployment\.ini -> /etc/ospray/deployment\.ini$' "$work/contents.txt" ||
    fail "the package lacks the link usr/lib/ospray/deployment.ini to /etc/ospray/deployment.ini" "$work/contents.txt"
! grep -qE -- ' \./etc/ospray/.' "$work/contents.txt" || fail "the package ships a file in etc/ospray" "$work/contents.txt"
echo "it holds the folder /etc/ospray and the link to the deployment file there, and no deployment file"

mkdir "$work/root"
dpkg-deb -x "$package" "$work/root"
# Installed-Size as dpkg-gencontrol counts it for Debian's own packages: each
# file and symbolic link by its own size rounded up to whole KiB (a link by
# the length of its target, not by what it leads to), 1 KiB for every other
# entry, folders and the root included. The extracted tree holds no hard link.
installed_size=$(dpkg-deb -f "$package" Installed-Size)
counted_size=$(find "$work/root" -printf '%y %s\n' |
    awk '$1 == "f" || $1 == "l" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib }')
apparent_kib=$(find "$work/root" -type f -printf '%s\n' | awk '{ bytes += $1 } END { printf "%d", (bytes + 1023) / 1024 }')
[[ "$installed_size" == "$counted_size" ]] ||
    fail "Installed-Size is $installed_size KiB; dpkg counts $counted_size KiB for the package's entries ($apparent_kib KiB in its files)"
echo "Installed-Size: $installed_size KiB, as dpkg counts the package's entries ($apparent_kib KiB in its files)"
gzip -t "$work/root/usr/share/man/man1/ospray.1.gz" || fail "the manual page is no gzip file"
zcat "$work/root/usr/share/man/man1/ospray.1.gz" | grep -q '^\.TH OSPRAY 1 ' || fail "the manual page is no page of section 1"
version=$(dpkg-deb -f "$package" Version)
changelog_version=$(dpkg-parsechangelog -l "$work/root/usr/share/doc/ospray/changelog.gz" -S Version 2>"$work/changelog.err") ||
    fail "the changelog is not in Debian's format" "$work/changelog.err"
[[ "$changelog_version" == "$version" ]] ||
    fail "the changelog's latest entry is $changelog_version, the package's version $version (add an entry to packaging/changelog)"
echo "the changelog's latest entry is the package's version $version"

# The plug-in in usr/lib/ospray is no library of the loader's path: nothing to
# run at installation or removal. The one script, postrm, deletes the site's
# deployment file on purge; it ships no conffile.
dpkg-deb --ctrl-tarfile "$package" | tar -t >"$work/control.txt"
! grep -E '^\./(preinst|postinst|prerm|triggers|conffiles)$' "$work/control.txt" ||
    fail "the package runs scripts or triggers at installation or removal, or ships a conffile (above)"
grep -qE '^\./postrm$' "$work/control.txt" || fail "the package has no postrm" "$work/control.txt"
echo "no maintainer script but postrm, no trigger, no conffile"

# Installed, removed and purged by dpkg in a root of its own (the scripts run
# there, outside a chroot): the folder and the link come with the package;
# removal leaves the administrator's deployment file and whatever else is in
# its folder; purge deletes the file, and the folder once nothing else is in it.
dpkg_root=$work/dpkg-root
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates"
touch "$dpkg_root/var/lib/dpkg/status" "$dpkg_root/var/lib/dpkg/available"
as_root=()
((EUID == 0)) || as_root=(fakeroot)
in_root() {
    "${as_root[@]}" dpkg --root="$dpkg_root" --force-script-chrootless --force-depends --log=/dev/null "$@" \
        >>"$work/dpkg.log" 2>&1 || fail "dpkg $*" "$work/dpkg.log"
}
in_root --install "$package"
[[ -d "$dpkg_root/etc/ospray" ]] || fail "installed, the package made no folder /etc/ospray"
[[ -L "$dpkg_root/usr/lib/ospray/deployment.ini" && "$(readlink "$dpkg_root/usr/lib/ospray/deployment.ini")" == /etc/ospray/deployment.ini ]] ||
    fail "installed, usr/lib/ospray/deployment.ini is no link to /etc/ospray/deployment.ini"
printf '[Xmpp]\nStunHost=stun.example.invalid\n' >"$dpkg_root/etc/ospray/deployment.ini"
in_root --remove ospray
[[ ! -e "$dpkg_root/usr/lib/ospray" ]] || fail "removed, the package left usr/lib/ospray"
[[ -f "$dpkg_root/etc/ospray/deployment.ini" ]] || fail "removing the package deleted the deployment file"
in_root --purge ospray
[[ ! -e "$dpkg_root/etc/ospray" ]] || fail "purged, the package left /etc/ospray: $(ls -A "$dpkg_root/etc/ospray")"
in_root --install "$package"
printf '[Xmpp]\n' >"$dpkg_root/etc/ospray/deployment.ini"
printf 'notes\n' >"$dpkg_root/etc/ospray/README.site"
in_root --purge ospray
[[ ! -e "$dpkg_root/etc/ospray/deployment.ini" && -f "$dpkg_root/etc/ospray/README.site" ]] ||
    fail "purged, the package did not delete just the deployment file from a folder that holds another file"
echo "installed by dpkg: /etc/ospray and the link; removed: the deployment file stays; purged: it goes, another file stays"
# Debian's machine-readable form, whose first field names the format.
dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/share/doc/ospray/copyright >"$work/copyright"
head -n 1 "$work/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in Debian's machine-readable format" "$work/copyright"

depends=$(dpkg-deb -f "$package" Depends)
for dependency in libqt5widgets5 libqt5network5 libqt5dbus5 libqxmpp libavformat libavcodec libavutil libswscale; do
    [[ "$depends" == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done
echo "Depends: $depends"
if ! $plain; then
    echo "a sanitized build: neither its hardening nor lintian are checked"
    exit 0
fi

# A build made without the sanitizers (the default) never asks for their runtimes.
[[ "$depends" != *libasan* && "$depends" != *libubsan* ]] || fail "a build without sanitizers depends on their runtimes: $depends"

for program in usr/lib/ospray/ospray usr/lib/ospray/webrtc-plugin; do
    file=$work/root/$program
    readelf -W --file-header --program-headers --dynamic --dyn-syms "$file" >"$work/readelf.txt" ||
        fail "readelf $program"
    grep -qE '^ +Type: +DYN ' "$work/readelf.txt" || fail "$program is not position-independent"
    if [[ $program == */ospray ]]; then
        grep -qE '\(FLAGS_1\).* PIE' "$work/readelf.txt" || fail "$program is no PIE executable"
    fi
    grep -qE '^ +GNU_RELRO ' "$work/readelf.txt" || fail "$program has no RELRO segment"
    grep -qE '\(BIND_NOW\)|\(FLAGS\).* BIND_NOW|\(FLAGS_1\).* NOW' "$work/readelf.txt" ||
        fail "$program is not bound at load (-z now)"
    grep -qE ' UND __stack_chk_fail' "$work/readelf.txt" || fail "$program has no stack protector"
    # The plug-in's C library calls all write to buffers whose size is known
    # only at run time, which fortification leaves alone (see
    # packaging/ospray.lintian-overrides); its flags are checked below.
    if [[ $program == */ospray ]] && $fortified; then
        grep -qE ' UND __[a-z0-9_]+_chk(@|$)' <(grep -v __stack_chk_fail "$work/readelf.txt") ||
            fail "$program calls no fortified C library function"
    fi
done
# Every file of the build is compiled with the hardening flags.
[[ -s "$build/compile_commands.json" ]] || fail "no compile_commands.json in $build"
commands=$(grep -c '"command":' "$build/compile_commands.json")
flags=(-fstack-protector-strong -Werror=format-security)
if $fortified; then flags+=(-D_FORTIFY_SOURCE=2); else echo "a Debug build: fortification is not checked"; fi
for flag in "${flags[@]}"; do
    with=$(grep '"command":' "$build/compile_commands.json" | grep -c -- " $flag ") || true
    ((with == commands)) || fail "$((commands - with)) of the build's $commands compile commands lack $flag"
done
# Control-flow protection is none of Debian 12's default flags.
if command -v hardening-check >/dev/null 2>&1; then
    hardening-check --nocfprotection $($fortified || echo --nofortify) "$work/root/usr/lib/ospray/ospray" >"$work/hardening-check.txt" 2>&1 &&
        hardening-check --nocfprotection --nofortify "$work/root/usr/lib/ospray/webrtc-plugin" >>"$work/hardening-check.txt" 2>&1 ||
        fail "hardening-check" "$work/hardening-check.txt"
    echo "hardening-check: passed"
fi
echo "the viewer and its plug-in: PIE, full RELRO, bound at load, stack protector, fortified calls"

# Errors and warnings fail, and among the informational remarks those on
# hardening and spelling; the rest (pedantic ones included) are shown.
lintian --display-info --pedantic --fail-on none "$package" >"$work/lintian.txt" 2>&1 || fail "lintian did not run" "$work/lintian.txt"
grep -E '^[A-Z]: ' "$work/lintian.txt" || true
if grep -qE '^[EW]: |^I: [^ ]+ (hardening-|spelling-error-)' "$work/lintian.txt"; then
    fail "lintian: $(grep -cE '^[EW]: |^I: [^ ]+ (hardening-|spelling-error-)' "$work/lintian.txt") errors, warnings or remarks on hardening or spelling (above)"
fi
echo "lintian: no error or warning"
