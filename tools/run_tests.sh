#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine where needed, then builds and runs the tests: every test
# in an optimised build and in one under AddressSanitizer and UndefinedBehaviorSanitizer (with
# float-to-integer overflow checks), and the tests that use threads under ThreadSanitizer; then
# builds every fuzz target and runs each once over its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup_debian.sh

jobs=$(nproc)
# A clean checkout (as in CI) compiles everything once: there ccache would only add its own
# work to every compile.
[ -d build/release ] || export CCACHE_DISABLE=1
# build DIR [TARGET...] -- [CMAKE OPTION...]: every target when none is named.
build() {
  local dir=$1; shift
  local targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=(--target "$1"); shift; done
  [ $# -gt 0 ] && shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}
run_tests() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

echo "== optimised build =="
build build/release --
run_tests build/release
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
build build/asan -- -DVG_SANITIZE=ON -DVG_BUILD_BENCH=OFF
run_tests build/asan
echo "== ThreadSanitizer build: the tests that use threads =="
# They are the ones named for it: the thread helper's own (Parallel*), and every kernel's and
# the engine's comparison of thread counts (*ThreadCount*, *Threads*, *Determinism*, the
# Horn & Schunck identities, the filters' packed and threaded paths). Only the test programs
# that hold them are built.
build build/tsan imagelib_tests engine_tests platform_tests filter_tests -- -DVG_SANITIZE_THREAD=ON -DVG_BUILD_BENCH=OFF
run_tests build/tsan -R 'Parallel|ThreadCount|Threads|Determinism|HornSchunckIdentity|PackedAndThreaded'
echo "== fuzz targets: each built with clang and run once over its seeds =="
./tools/fuzz.sh --seeds
