#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine where needed, then builds and runs every test three
# times: an optimised build; one under AddressSanitizer and UndefinedBehaviorSanitizer (with
# float-to-integer overflow checks); one under ThreadSanitizer.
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
echo "== ThreadSanitizer build =="
run_build build/tsan -DVG_SANITIZE_THREAD=ON -DVG_BUILD_BENCH=OFF
