#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test.
# Usage: scripts/test.sh [extra cmake -D options...]
# OSPRAY_SANITIZE=OFF in the environment builds without the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
  bash scripts/deps.sh
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSPRAY_SANITIZE="${OSPRAY_SANITIZE:-ON}" "$@"
cmake --build build -j "$jobs"
cd build
ctest --output-on-failure -j "$jobs" --timeout 600
