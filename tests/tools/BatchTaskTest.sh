#!/usr/bin/env bash
# The batch task script as a job array runs it, its tasks one after the other here: two
# short clips and one damaged file, each task's output and exit status, and the results;
# then submitted as its usage shows, through a stand-in for Slurm's sbatch, from another
# folder and in parts; and a task stopped as Slurm stops one.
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

# sbatch as far as the usage takes it: the tasks of an array one after the other, in the
# submitting folder, with the job's variables and the exported ones; Slurm's default
# MaxArraySize refuses indexes above 1000.
mkdir -p "$work/bin" "$work/tmp"
cat >"$work/bin/sbatch" <<'SBATCH'
#!/usr/bin/env bash
set -u
array="" wrap="" parsable=0 exports=()
while [ $# -gt 0 ]; do
  case $1 in
    --array=*) array=${1#--array=} ;;
    --export=*) IFS=, read -ra exports <<<"${1#--export=}" ;;
    --wrap=*) wrap=${1#--wrap=} ;;
    --wrap) wrap=$2; shift ;;
    --parsable) parsable=1 ;;
    *) echo "sbatch: unrecognized option '$1'" >&2; exit 1 ;;
  esac
  shift
done
first=${array%-*} last=${array#*-}
if [ "$last" -gt 1000 ]; then
  echo "sbatch: error: Batch job submission failed: Invalid job array index, above MaxArraySize" >&2
  exit 1
fi
job=$(($(cat "$SBATCH_JOBS" 2>/dev/null || echo 100) + 1))
echo "$job" >"$SBATCH_JOBS"
if [ "$parsable" -eq 1 ]; then echo "$job"; else echo "Submitted batch job $job"; fi
for ((task = first; task <= last; ++task)); do
  (
    for e in "${exports[@]}"; do [ "$e" = ALL ] || export "${e?}"; done
    export SLURM_JOB_ID=$((job * 1000 + task)) SLURM_ARRAY_JOB_ID=$job SLURM_ARRAY_TASK_ID=$task
    exec sh -c "$wrap"
  ) >"slurm-${job}_$task.out" 2>&1 </dev/null
done
SBATCH
chmod +x "$work/bin/sbatch"
export SBATCH_JOBS=$work/jobs TMPDIR=$work/tmp
# The tasks run on copies of a prepared store.
store=$work/prepared.sqlite3
cp "$VT_REGISTRY" "$store"
submit() {  # submit PART: the part's array as the usage shows; prints the job id
  PATH=$work/bin:$PATH sbatch --parsable --array=1-"$(wc -l <"$1")" \
    --export=ALL,VG_BATCH_OUT="$work/steady",VG_BATCH_STORE="$store" \
    --wrap "'$script' '$1' -compr 'Motion JPEG'"
}
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
split -d -a 3 -l 2 "$work/list.txt" list.part.
jobs=()
for part in list.part.*; do jobs+=("$(submit "$part")"); done
check "parts" "101 102" "${jobs[*]}"
check "first part's results" "1 0 clip1.avi|2 1 damaged.avi|" \
  "$(awk -F'\t' '{ n = split($3, p, "/"); printf "%s %s %s|", $1, $2, p[n] }' "$work/steady/results-101.tsv")"
check "second part's results" "1	0	$work/in/clip2.avi	$work/steady/clip2_steady.avi" \
  "$(cat "$work/steady/results-102.tsv")"
for n in 1 2; do
  check "clip$n written from another folder" 1 "$(ls "$work/steady" | grep -c "^clip${n}_steady.avi$")"
done
check "no results shared between submissions" "" "$(ls "$work/steady" | grep -x results.tsv)"
# A resubmission starts a results file of its own.
check "resubmission" 103 "$(submit list.part.000)"
check "resubmission's results" 2 "$(wc -l <"$work/steady/results-103.tsv")"
check "earlier results kept" 2 "$(wc -l <"$work/steady/results-101.tsv")"
check "temporary stores removed" "" "$(ls -A "$work/tmp")"

# Stopped as Slurm stops a task, with a TERM to each of its processes while vantaglide runs.
# vantaglide is played by a script that stops as it does (status 130) on its signal.
cat >"$work/bin/stopping_vantaglide" <<'PROGRAM'
#!/usr/bin/env bash
trap 'echo TERM >>"$STOP_SIGNALS"; kill "$sleeper"; exit 130' TERM
sleep infinity &
sleeper=$!
echo "$$ $VT_REGISTRY" >"$STOP_READY"
wait "$sleeper"
PROGRAM
chmod +x "$work/bin/stopping_vantaglide"
mkfifo "$work/ready"
exec {ready}<>"$work/ready"
STOP_READY=$work/ready STOP_SIGNALS=$work/signals VANTAGLIDE=$work/bin/stopping_vantaglide \
  SLURM_ARRAY_JOB_ID=200 SLURM_ARRAY_TASK_ID=1 VG_BATCH_OUT=$work/stopped VG_BATCH_STORE=$store \
  "$script" "$work/list.txt" 2>"$work/err.stop" &
task=$!
taskstore=/
if read -r -t 120 -u "$ready" running taskstore; then
  kill -TERM "$task" "$running"
  wait "$task"
  check "stopped task status" 130 $?
else
  kill -TERM "$task"
  check "the stopped task's program started" yes no
fi
check "stopped file listed" "1	130	$work/in/clip1.avi	$work/stopped/clip1_steady.avi" \
  "$(cat "$work/stopped/results-200.tsv" 2>/dev/null)"
check "stop named" 1 "$(grep -c "clip1.avi was stopped by SIGTERM" "$work/err.stop")"
check "the stopped task had a store of its own" "$work/tmp" "$(dirname "$(dirname "$taskstore")")"
check "the stopped task's store removed" "" "$(ls -A "$work/tmp")"
check "signals the program got" TERM "$(cat "$work/signals" 2>/dev/null)"

[ "$failures" -eq 0 ] && echo "all batch task checks passed"
exit $((failures > 0))
