#!/usr/bin/env bash
# tools/fuzz.sh on small fuzz targets of its own, in a checkout of their own: every sanitizer's
# report and a hang fail the target and name it and the input, in both modes, and a fuzz source
# that the script's list leaves out is built all the same (or fails by its name).
# Usage: FuzzScriptTest.sh (needs clang, as the script does).
set -u
script=$(cd "$(dirname "$0")/../.." && pwd)/tools/fuzz.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/vgfuzzscript.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/Checks.sh"
contains() {  # contains NAME FILE TEXT (the files are shown at the end)
  if ! grep -qF -- "$3" "$2"; then
    echo "FAILED: $1: '$3' not in $(basename "$2")"
    failures=$((failures + 1))
  fi
}

# The checkout: the script itself, a seed maker that gives every target the seeds "plain" (a)
# and "fault" (!), and targets that go wrong on the fault seed. The list names four of them;
# CleanFuzz (which needs nothing else) and StrayFuzz (which needs StrayRead.cpp) it leaves out.
mkdir -p "$work/tools" "$work/tests/fuzz"
ln -s "$script" "$work/tools/fuzz.sh"
cat >"$work/tools/fuzz_seeds.py" <<'EOF'
import glob, os, sys
for folder in glob.glob(os.path.join(sys.argv[1], "*.corpus")):
    for name, data in (("plain", b"a"), ("fault", b"!")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
EOF
fuzz_source() {  # fuzz_source NAME CODE: CODE runs on the fault seed
  cat >"$work/tests/fuzz/$1.cpp" <<EOF
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
int StrayRead(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] != '!') return 0;
  $2
  return 0;
}
EOF
}
fuzz_source OverflowFuzz 'volatile int big = INT_MAX; volatile int sum = big + data[0]; (void)sum;'
fuzz_source HeapFuzz 'char* bytes = new char[size]; volatile char past = bytes[size]; (void)past; delete[] bytes;'
fuzz_source LeakFuzz 'void* volatile lost = malloc(100); lost = nullptr;'
fuzz_source HangFuzz 'volatile bool forever = true; while (forever) {}'
fuzz_source CleanFuzz ''
fuzz_source StrayFuzz 'return StrayRead(data, size);'
printf '#include <cstddef>\n#include <cstdint>\nint StrayRead(const uint8_t*, size_t) { return 0; }\n' \
  >"$work/tests/fuzz/StrayRead.cpp"
cat >"$work/targets.sh" <<'EOF'
for name in OverflowFuzz HeapFuzz LeakFuzz HangFuzz; do target "$name" "tests/fuzz/$name.cpp"; done
EOF

# What each faulty target's failure names: the report's summary and, in the timed mode, the
# kind of input libFuzzer keeps.
faults=(
  "OverflowFuzz UndefinedBehaviorSanitizer: undefined-behavior crash"
  "HeapFuzz AddressSanitizer: heap-buffer-overflow crash"
  "LeakFuzz AddressSanitizer: 100 byte(s) leaked leak"
  "HangFuzz libFuzzer: timeout timeout"
)
fault_hash=$(printf '!' | sha1sum | cut -c1-40)
# An input may take 5 s. Undefined behaviour is reported without looking up function names, which
# on a busy machine can take seconds: libFuzzer's alarm for a slow input, arriving in the middle of
# that report, would hang the target. Each run is bounded as well: without a bound of its own on
# an input, libFuzzer waits 20 minutes on a hang.
run() {  # run LOG ARGUMENT...
  local log=$1
  shift
  VG_FUZZ_TARGETS=$work/targets.sh VG_FUZZ_TIMEOUT=5 UBSAN_OPTIONS=symbolize=0 \
    timeout -k 10 600 "$work/tools/fuzz.sh" "$@" >"$log" 2>&1
}

# Once over the seeds.
run "$work/seeds.log" --seeds
check "seeds run status" 1 $?
for fault in "${faults[@]}"; do
  name=${fault%% *}
  summary=${fault#* }
  summary=${summary% *}
  contains "$name over its seeds" "$work/seeds.log" \
    "FAILED: fuzz target $name failed on the seed build/fuzz/seeds/$name.corpus/fault: $summary"
done
contains "the unlisted CleanFuzz is built and run" "$work/seeds.log" "ok: fuzz target CleanFuzz, 2 seeds"
contains "the unlisted StrayFuzz is named" "$work/seeds.log" \
  "FAILED: fuzz target StrayFuzz does not link: tests/fuzz/StrayFuzz.cpp is in no target of the list"
contains "seeds run's count" "$work/seeds.log" "FAILED: 5 of 6 fuzz targets"

# Fuzzing for a second each: the input libFuzzer kept is named (here the fault seed, which it
# runs first).
run "$work/timed.log" 1
check "timed run status" 1 $?
for fault in "${faults[@]}"; do
  name=${fault%% *}
  summary=${fault#* }
  kind=${summary##* }
  summary=${summary% *}
  input=build/fuzz/$name-$kind-$fault_hash
  contains "$name fuzzed" "$work/timed.log" "FAILED: fuzz target $name failed on the input $input: $summary"
  check "$name's kept input" "!" "$(cat "$work/$input" 2>/dev/null)"
done
contains "timed run's count" "$work/timed.log" "FAILED: 5 of 6 fuzz targets"

if [ $failures -gt 0 ]; then
  for log in seeds timed; do
    echo "== $log.log =="
    cat "$work/$log.log"
  done
  exit 1
fi
