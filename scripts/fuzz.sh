#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (ASan+UBSan, coverage on
# every library) into their own build folder and runs one of them.
# Usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
#   TARGET   a target of tests/fuzz/, e.g. fuzz_tight or fuzz_servermsg
#   SECONDS  run time (default 600)
# New inputs go to BUILD/corpus/TARGET (the committed seeds in
# tests/fuzz/NAME/corpus are read, not changed); crashes to BUILD/artifacts/TARGET/.
# OSPRAY_FUZZ_BUILD picks the build folder (default build-fuzz), JOBS the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))

build=${OSPRAY_FUZZ_BUILD:-build-fuzz}
seeds=tests/fuzz/${target#fuzz_}/corpus
if [ ! -d "$seeds" ]; then
  echo "no seed corpus at $seeds" >&2
  exit 2
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSPRAY_FUZZ=ON -DOSPRAY_SANITIZE=ON -DOSPRAY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-3}" --target "$target"

work="$build/corpus/$target"
artifacts="$build/artifacts/$target/"
mkdir -p "$work" "$artifacts"
# As the replays in CI: full allocation stacks, so that the suppressions
# (leaks inside Qt only) can name the library frame.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/cmake/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts" "$@" "$work" "$seeds"
