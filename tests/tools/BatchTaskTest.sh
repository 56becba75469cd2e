#!/usr/bin/env bash
# The batch task script as a job array runs it, its tasks one after the other here: two
# short clips and one damaged file, each task's output and exit status, and the results.
# Usage: BatchTaskTest.sh VANTAGLIDE REGSVR MODULE
set -u
program=$1 regsvr=$2 module=$3
script=$(cd "$(dirname "$0")/../.." && pwd)/tools/batch_task.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/vgbatch.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

# A store of the test's own: the module registered, AVI output through a compressor.
export VT_REGISTRY=$work/registry.sqlite3
"$regsvr" -s "$module" || exit 1
"$program" -? >/dev/null
sqlite3 "$VT_REGISTRY" "INSERT OR REPLACE INTO vals(key, name, type, data) SELECT id, 'output mode', 4, 0 FROM keys \
  WHERE name = 'Settings' AND parent = (SELECT id FROM keys WHERE name = 'Vantaglide Application')"

mkdir -p "$work/in"
for n in 1 2; do
  ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=160x120:rate=25" -frames:v 12 -c:v mpeg4 "$work/in/clip$n.avi"
done
head -c 5000 /dev/urandom >"$work/in/damaged.avi"
printf '%s\n' "$work/in/clip1.avi" "$work/in/damaged.avi" "$work/in/clip2.avi" >"$work/list.txt"

export VANTAGLIDE=$program VG_BATCH_OUT=$work/out
for task in 1 2 3; do
  SLURM_ARRAY_TASK_ID=$task "$script" "$work/list.txt" -compr "Motion JPEG" 2>"$work/err$task"
  echo $? >"$work/status$task"
done
check "task 1 status" 0 "$(cat "$work/status1")"
check "task 2 status" 1 "$(cat "$work/status2")"
check "task 3 status" 0 "$(cat "$work/status3")"
for n in 1 2; do
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
    "$work/out/clip${n}_steady.avi")
  check "clip$n frames" 12 "$frames"
done
check "no output of the damaged file" "" "$(ls "$work/out" | grep damaged)"
check "failure named" 1 "$(grep -c "damaged.avi failed with exit status 1" "$work/err2")"
check "failures listed" "2	1	$work/in/damaged.avi	$work/out/damaged_steady.avi" \
  "$(awk -F'\t' '$2 != 0' "$work/out/results.tsv")"
check "results" 3 "$(wc -l <"$work/out/results.tsv")"

# The index given on the command line wins; a line beyond the list is a wrong call.
SLURM_ARRAY_TASK_ID=2 "$script" "$work/list.txt" 1 -compr "Motion JPEG" 2>/dev/null
check "given index" 0 $?
"$script" "$work/list.txt" 4 2>/dev/null
check "beyond the list" 2 $?
env -u SLURM_ARRAY_TASK_ID "$script" "$work/list.txt" 2>/dev/null
check "no index" 2 $?

[ "$failures" -eq 0 ] && echo "all batch task checks passed"
exit $((failures > 0))
