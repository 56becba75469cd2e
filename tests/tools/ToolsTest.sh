#!/usr/bin/env bash
# The harness programs as a user meets them: exit statuses, messages and outputs.
# Usage: ToolsTest.sh BINDIR (the folder holding make_shaky_clip, stabilize_raw, estimate_accuracy).
set -u
bin=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vgtools.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/Checks.sh"
contains() {  # contains NAME FILE TEXT
  if ! grep -qF -- "$3" "$2"; then
    echo "FAILED: $1: '$3' not in:"
    cat "$2"
    failures=$((failures + 1))
  fi
}

# A wild shake leaves no window visible in every frame: a warning, and still success.
"$bin/make_shaky_clip" --size 64x48 --frames 30 --shake-pan 40 --shake-corr 0 -o "$work/wild.bgr" 2>/dev/null
"$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 10 -o "$work/out.bgr" 2>"$work/err"
check "wild shake status" 0 $?
contains "wild shake warning" "$work/err" "warning: no part of the frame stays visible"

# A FIFO (and, where a node can be made, the null device) stays what it is. Private nodes in the
# work folder: a fault must not replace the system's /dev/null.
mkfifo "$work/pipe"
# The reader gives up after a while, should a faulty tool replace the FIFO instead of writing it.
timeout 60 cat "$work/pipe" >"$work/through-pipe" &
"$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 4 -o "$work/pipe" 2>/dev/null
check "FIFO status" 0 $?
wait
check "FIFO kind" "fifo" "$(stat -c %F "$work/pipe")"
check "FIFO bytes" "$(stat -c %s "$work/wild.bgr")" "$(stat -c %s "$work/through-pipe")"
if mknod -m 666 "$work/null" c 1 3 2>/dev/null; then
  "$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 4 -o "$work/null" 2>/dev/null
  check "null device status" 0 $?
  check "null device kind" "character special file" "$(stat -c %F "$work/null")"
fi

# A bad kernel path setting is refused before any work.
VG_KERNELS=fast "$bin/stabilize_raw" --size 64x48 -i "$work/wild.bgr" -o "$work/never.bgr" 2>"$work/err"
check "bad VG_KERNELS status" 2 $?
contains "bad VG_KERNELS message" "$work/err" "VG_KERNELS must be scalar, sse2, avx2 or avx512"
check "bad VG_KERNELS output" "no" "$([ -e "$work/never.bgr" ] && echo yes || echo no)"
VG_KERNELS=scalar "$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 10 -o "$work/scalar.bgr" \
  2>/dev/null
check "scalar path gives the same bytes" 0 "$(cmp -s "$work/out.bgr" "$work/scalar.bgr"; echo $?)"
for path in avx2 avx512; do
  VG_KERNELS=$path "$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 10 -o "$work/$path.bgr" \
    2>/dev/null
  check "$path path gives the same bytes" 0 "$(cmp -s "$work/out.bgr" "$work/$path.bgr"; echo $?)"
done

# Every look-ahead depth and thread count gives the same bytes; a depth beyond 8 is refused.
for run in "0 1" "1 8" "3 2" "8 3" "8 8"; do
  set -- $run
  VG_THREADS=$2 "$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 10 --look-ahead "$1" \
    -o "$work/ahead.bgr" 2>/dev/null
  check "look-ahead $1 on $2 threads gives the same bytes" 0 "$(cmp -s "$work/out.bgr" "$work/ahead.bgr"; echo $?)"
done
"$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --look-ahead 9 -o "$work/never.bgr" 2>"$work/err"
check "look-ahead 9 status" 2 $?
contains "look-ahead 9 message" "$work/err" "--look-ahead"

# Reading and writing run beside the engine: a failure of either ends the run as it always did.
# An input cut inside frame 21: status 2, the reason, no output file; on standard output the
# frames made before the cut (20 read, lengths 4 and no look-ahead: 15), as the whole run made them.
frame=$((64 * 48 * 3))
"$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 4 --look-ahead 0 -o "$work/whole.bgr" 2>/dev/null
head -c $((20 * frame + 1000)) "$work/wild.bgr" >"$work/cut.bgr"
"$bin/stabilize_raw" -q --size 64x48 -i "$work/cut.bgr" --lengths 4 -o "$work/cut-out.bgr" 2>"$work/err"
check "cut input status" 2 $?
contains "cut input message" "$work/err" \
  "cut.bgr ends inside frame 21 (1000 of $frame bytes): the frame size given does not match the input"
check "cut input leaves no output" "no" "$([ -e "$work/cut-out.bgr" ] && echo yes || echo no)"
"$bin/stabilize_raw" -q --size 64x48 --lengths 4 --look-ahead 0 <"$work/cut.bgr" >"$work/cut-stdout.bgr" 2>"$work/err"
check "cut standard input status" 2 $?
contains "cut standard input message" "$work/err" "standard input ends inside frame 21"
head -c $((15 * frame)) "$work/whole.bgr" >"$work/whole-15.bgr"
check "cut input: the frames before the cut" 0 "$(cmp -s "$work/whole-15.bgr" "$work/cut-stdout.bgr"; echo $?)"
# A full disk: status 2 and the reason, and the run does not wait for more input (a FIFO that
# this script keeps open for writing, which after 6 frames, enough for the first frame out,
# stays idle).
if [ -c /dev/full ]; then
  mkfifo "$work/idle"
  exec 3<>"$work/idle"
  head -c $((6 * frame)) "$work/wild.bgr" >"$work/idle" &
  feeder=$!
  timeout 20 "$bin/stabilize_raw" -q --size 64x48 --lengths 4 --look-ahead 0 -i "$work/idle" -o /dev/full \
    2>"$work/err"
  check "full disk status" 2 $?
  contains "full disk message" "$work/err" "writing '/dev/full' failed: No space left on device"
  kill "$feeder" 2>/dev/null
  exec 3>&-
fi
# A pipe closed by its reader: with SIGPIPE ignored, status 2 and the reason; else the signal
# ends the run.
(trap '' PIPE; "$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 4 2>"$work/err" | head -c 100 \
  >/dev/null; exit "${PIPESTATUS[0]}")
check "closed pipe status" 2 $?
contains "closed pipe message" "$work/err" "writing standard output failed: Broken pipe"
"$bin/stabilize_raw" -q --size 64x48 -i "$work/wild.bgr" --lengths 4 2>/dev/null | head -c 100 >/dev/null
check "closed pipe signal" 141 "${PIPESTATUS[0]}"

# A read-only output is refused and kept; the message names the path as given.
printf 'keep' >"$work/kept.bgr"
chmod 0444 "$work/kept.bgr"
(cd "$work" && "$bin/stabilize_raw" -q --size 64x48 -i wild.bgr -o kept.bgr 2>err)
check "read-only status" 2 $?
contains "read-only message" "$work/err" "will not replace 'kept.bgr'"
check "read-only kept" "keep" "$(cat "$work/kept.bgr")"

# The same size limit everywhere; estimate_accuracy refuses what it does not know.
"$bin/make_shaky_clip" --size 16385x8 -o /dev/null 2>"$work/err"
check "make_shaky_clip size limit" 2 $?
contains "make_shaky_clip size message" "$work/err" "columns and rows must be 1 to 16384"
"$bin/stabilize_raw" --size 16385x8 2>"$work/err"
check "stabilize_raw size limit" 2 $?
"$bin/estimate_accuracy" 576 720 2>"$work/err"
check "estimate_accuracy positional" 2 $?
"$bin/estimate_accuracy" --help >"$work/help"
check "estimate_accuracy --help" 0 $?
contains "estimate_accuracy --help text" "$work/help" "VG_KERNELS"

exit $((failures > 0))
