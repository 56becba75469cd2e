#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine where needed, then builds and runs every test twice:
# an optimised build and one under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup_debian.sh

jobs=$(nproc)
run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== optimised build =="
run_build build/release
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
run_build build/asan -DVG_SANITIZE=ON -DVG_BUILD_BENCH=OFF
