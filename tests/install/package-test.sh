#!/usr/bin/env bash
# The Debian package:
#
#   package-test.sh BUILD_DIR WORK_DIR
#
# Builds it with `cpack -G DEB` from the build's CPack configuration into
# WORK_DIR and checks with dpkg-deb that it holds the viewer, its plug-in
# beside it, the animations, the bin/ link and the copyright file, and that it
# declares the Debian packages of the libraries they link and of FFmpeg's,
# which the recorder loads when it first records (and, for a build without
# the sanitizers, not their runtimes). Exit 77 (skipped) without cpack,
# dpkg-deb or dpkg-shlibdeps.
set -euo pipefail

build=$(cd "${1:?BUILD_DIR}" && pwd)
work=${2:?WORK_DIR}

missing=()
for program in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$program" >/dev/null 2>&1 || missing+=("$program")
done
if ((${#missing[@]})); then
    echo "SKIP: missing programs: ${missing[*]} (Debian's cmake and dpkg-dev have them)"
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
    ./usr/share/applications/ospray.desktop ./usr/share/doc/ospray/copyright; do
    grep -qE -- " $path\$" "$work/contents.txt" || fail "the package lacks $path" "$work/contents.txt"
done
grep -qE -- ' \./usr/bin/ospray -> \.\./lib/ospray/ospray$' "$work/contents.txt" ||
    fail "the package lacks the link usr/bin/ospray" "$work/contents.txt"
echo "it holds the viewer, its plug-in, the animations, the bin/ link and the copyright file"
# Debian's machine-readable form, whose first field names the format.
dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/share/doc/ospray/copyright >"$work/copyright"
head -n 1 "$work/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in Debian's machine-readable format" "$work/copyright"

depends=$(dpkg-deb -f "$package" Depends)
for dependency in libqt5widgets5 libqt5network5 libqt5dbus5 libqxmpp libavformat libavcodec libavutil libswscale; do
    [[ "$depends" == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done
# A build made without the sanitizers (the default) never asks for their runtimes.
if grep -q '^OSPRAY_SANITIZE:BOOL=OFF$' "$build/CMakeCache.txt"; then
    [[ "$depends" != *libasan* && "$depends" != *libubsan* ]] || fail "a build without sanitizers depends on their runtimes: $depends"
fi
echo "Depends: $depends"
