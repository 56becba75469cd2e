#!/usr/bin/env bash
# The batch task script as a job array runs it, its tasks one after the other here: two
# short clips and one damaged file, each task's output and exit status, and the results;
# then submitted as its usage shows, through a stand-in for Slurm's sbatch, from another
# folder and in arrays of a long list; sources of one name; the documented listing of the
# files that did not complete; tasks stopped as Slurm stops them, Ctrl-C in the README's
# loop, and a run outside Slurm whose parent ends.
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
# A store that cannot be read refuses the task, whose file is known: its line says so.
VG_BATCH_OUT=$work/refused VG_BATCH_STORE=$work/missing.sqlite3 "$script" "$work/list.txt" 3 2>/dev/null
check "unreadable store" 2 $?
check "unreadable store's line" "3	2	$work/in/clip2.avi	$work/refused/clip2_steady.avi" \
  "$(cat "$work/refused/results.tsv" 2>/dev/null)"

# sbatch as far as the usage takes it: the tasks of an array one after the other, in the
# submitting folder, with the job's variables and the exported ones, each task's first
# process a /bin/sh running the --wrap line from a script file as Slurm writes it; Slurm's
# default MaxArraySize refuses indexes above 1000. With SBATCH_BACKGROUND set the tasks start
# at once, each in a process group of its own (as a job's processes are), the first
# process's pid in slurm-JOB_TASK.pid.
mkdir -p "$work/bin" "$work/tmp" "$work/spool"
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
spool=$SBATCH_SPOOL/job$job
mkdir -p "$spool"
printf '#!/bin/sh\n# This script was created by sbatch --wrap.\n\n%s\n' "$wrap" >"$spool/slurm_script"
for ((task = first; task <= last; ++task)); do
  [ -z "${SBATCH_BACKGROUND:-}" ] || set -m
  (
    for e in "${exports[@]}"; do [ "$e" = ALL ] || export "${e?}"; done
    export SLURM_JOB_ID=$((job * 1000 + task)) SLURM_ARRAY_JOB_ID=$job SLURM_ARRAY_TASK_ID=$task
    exec /bin/sh "$spool/slurm_script"
  ) >"slurm-${job}_$task.out" 2>&1 </dev/null &
  set +m
  if [ -n "${SBATCH_BACKGROUND:-}" ]; then
    echo $! >"slurm-${job}_$task.pid"
  else
    wait $!
  fi
done
SBATCH
chmod +x "$work/bin/sbatch"
export SBATCH_JOBS=$work/jobs SBATCH_SPOOL=$work/spool TMPDIR=$work/tmp
# The tasks run on copies of a prepared store.
store=$work/prepared.sqlite3
cp "$VT_REGISTRY" "$store"
submit() {  # submit LIST ARRAY [FIRST]: an array of the list as the usage shows, its tasks given
  # their line of the whole list (from FIRST + 1); prints the job id
  PATH=$work/bin:$PATH sbatch --parsable --array="$2" \
    --export=ALL,VG_BATCH_OUT="$work/steady",VG_BATCH_STORE="$store" \
    --wrap "'$script' '$1' \$((SLURM_ARRAY_TASK_ID + ${3:-0})) -compr 'Motion JPEG'"
}
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
cp "$work/list.txt" list.txt
# A long list as arrays of at most 1000 tasks: here of two.
jobs=()
lines=$(wc -l <list.txt)
for ((first = 0; first < lines; first += 2)); do
  jobs+=("$(submit list.txt 1-"$((lines - first < 2 ? lines - first : 2))" "$first")")
done
check "arrays" "101 102" "${jobs[*]}"
check "first array's results" "1 0 clip1.avi|2 1 damaged.avi|" \
  "$(awk -F'\t' '{ n = split($3, p, "/"); printf "%s %s %s|", $1, $2, p[n] }' "$work/steady/results-101.tsv")"
check "second array's results" "3	0	$work/in/clip2.avi	$work/steady/clip2_steady.avi" \
  "$(cat "$work/steady/results-102.tsv")"
for n in 1 2; do
  check "clip$n written from another folder" 1 "$(ls "$work/steady" | grep -c "^clip${n}_steady.avi$")"
done
check "no results shared between submissions" "" "$(ls "$work/steady" | grep -x results.tsv)"
# A resubmission starts a results file of its own.
check "resubmission" 103 "$(submit list.txt 1-2)"
check "resubmission's results" 2 "$(wc -l <"$work/steady/results-103.tsv")"
check "earlier results kept" 2 "$(wc -l <"$work/steady/results-101.tsv")"
check "temporary stores removed" "" "$(ls -A "$work/tmp")"

# Sources of one name, in other folders or of another kind: a destination each, named in
# their lines.
mkdir -p "$work/day2"
cp "$work/in/clip2.avi" "$work/day2/clip1.mov"
printf '%s\n' "$work/in/clip1.avi" "$work/day2/clip1.mov" "$work/in/clip2.avi" >same.txt
job=$(submit same.txt 1-3)
check "sources of one name" "1 0 clip1_steady-1.avi|2 0 clip1_steady-2.avi|3 0 clip2_steady.avi|" \
  "$(awk -F'\t' '{ n = split($4, p, "/"); printf "%s %s %s|", $1, $2, p[n] }' "$work/steady/results-$job.tsv")"
for n in 1 2; do
  check "line $n's destination" 12 "$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of csv=p=0 "$work/steady/clip1_steady-$n.avi")"
done

# The README's listing of the files that did not complete, run as written there from the
# folder of the list and of the results: a failed file, a file whose task never ran, and
# every file of a list whose tasks were all refused (a mistyped store) or never ran.
checkout=$(dirname "$(dirname "$script")")
listing=$(grep -m 1 -F 'cat steady/results*.tsv' "$checkout/README.md")
check "the listing documented alike" 1 "$(grep -c -F -x "$listing" "$checkout/docs/command-line.md")"
incomplete() {  # incomplete FOLDER: the listing's output there
  (cd "$1" && bash -c "$listing")
}
mkdir -p "$work/listing/steady"
cd "$work/listing" || exit 1
cp "$work/list.txt" list.txt
check "nothing ran" "1	$work/in/clip1.avi|2	$work/in/damaged.avi|3	$work/in/clip2.avi" \
  "$(incomplete . | paste -sd '|')"
job=$(VG_BATCH_STORE=$work/mistyped.sqlite3 PATH=$work/bin:$PATH sbatch --parsable --array=1-3 \
  --export=ALL,VG_BATCH_OUT="$PWD/steady",VG_BATCH_STORE="$work/mistyped.sqlite3" \
  --wrap "'$script' list.txt -compr 'Motion JPEG'")
check "a mistyped store's lines" "2 2 2" "$(cut -f 2 "steady/results-$job.tsv" | paste -sd ' ')"
check "none completed" "1	$work/in/clip1.avi|2	$work/in/damaged.avi|3	$work/in/clip2.avi" \
  "$(incomplete . | paste -sd '|')"
job=$(PATH=$work/bin:$PATH sbatch --parsable --array=1-2 \
  --export=ALL,VG_BATCH_OUT="$PWD/steady",VG_BATCH_STORE="$store" \
  --wrap "'$script' list.txt -compr 'Motion JPEG'")
check "the failed and the never run" "2	$work/in/damaged.avi|3	$work/in/clip2.avi" "$(incomplete . | paste -sd '|')"

# Stopped as Slurm stops a task while vantaglide runs: with cgroup process tracking a TERM to
# the task's first process only (the shell of the --wrap line), with pgid tracking a TERM to
# each of its processes at once. Each: the task ends, its line says it was stopped, and it
# leaves no temporary file, no store, and the older destination as it was.
ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=640x480:rate=25" -frames:v 3000 -c:v mpeg4 "$work/in/long.avi"
printf '%s\n' "$work/in/long.avi" >"$work/long.txt"
mkdir -p "$work/stopped"
cd "$work/stopped" || exit 1
running() {  # running OUTPUT: waits until the output shows vantaglide's progress
  local end=$((SECONDS + 120))
  until grep -q ' %  frame' "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
ended() {  # ended PGID: waits until no process of the group is left
  local end=$((SECONDS + 60))
  while kill -0 -- "-$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
for how in first-process every-process; do
  printf 'older' >"$work/stopped/long_steady.avi"
  job=$(SBATCH_BACKGROUND=1 PATH=$work/bin:$PATH sbatch --parsable --array=1-1 \
    --export=ALL,VG_BATCH_OUT="$work/stopped",VG_BATCH_STORE="$store" \
    --wrap "'$script' '$work/long.txt' -compr 'Motion JPEG'")
  first=$(cat "slurm-${job}_1.pid")
  if running "slurm-${job}_1.out"; then
    check "$how: a store of its own" 1 "$(ls "$work/tmp" | grep -c '^vgstore\.')"
    if [ "$how" = first-process ]; then kill -TERM "$first"; else kill -TERM -- "-$first"; fi
    ended "$first" || { check "$how: the task ended" yes no; kill -KILL -- "-$first"; }
  else
    check "$how: vantaglide ran" yes no
    kill -KILL -- "-$first"
  fi
  check "$how: its line" "1	130	$work/in/long.avi	$work/stopped/long_steady.avi" \
    "$(cat "$work/stopped/results-$job.tsv" 2>/dev/null)"
  check "$how: the stop named" 1 "$(grep -c "long.avi was stopped by SIGTERM (cancelled or out of time)" \
    "slurm-${job}_1.out")"
  check "$how: no temporary file" "" "$(ls "$work/stopped" | grep '\.part$')"
  check "$how: the store removed" "" "$(ls -A "$work/tmp")"
  check "$how: the older destination kept" older "$(head -c 16 "$work/stopped/long_steady.avi")"
done

# Ctrl-C in the README's loop on one machine (the loop's process group, as a terminal's
# foreground, gets the INT): the task records its line and ends by the INT, and so the loop.
mkdir -p "$work/loop"
cd "$work/loop" || exit 1
printf '%s\n' "$work/in/long.avi" "$work/in/clip1.avi" >list.txt
set -m
bash -c 'for i in $(seq "$(wc -l < list.txt)"); do
  VG_BATCH_OUT=$PWD/steady "$0" list.txt "$i" -compr "Motion JPEG"
done' "$script" 2>loop.err &
loop=$!
set +m
if running loop.err; then
  kill -INT -- "-$loop"
  ended "$loop" || { check "the loop ended" yes no; kill -KILL -- "-$loop"; }
else
  check "the loop's vantaglide ran" yes no
  kill -KILL -- "-$loop"
fi
wait "$loop"
check "the loop ended by the INT" 130 $?
check "the loop's results" "1	130	$work/in/long.avi	$work/loop/steady/long_steady.avi" \
  "$(cat steady/results.tsv 2>/dev/null)"
check "interrupted named" 1 "$(grep -c "long.avi was interrupted by SIGINT" loop.err)"
check "the loop's temporary files" "" "$(ls steady | grep '\.part$')"

# Outside Slurm a parent that ends does not stop the run: nohup ... & from a shell that exits.
ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=320x240:rate=25" -frames:v 1500 -c:v mpeg4 "$work/in/medium.avi"
printf '%s\n' "$work/in/medium.avi" >"$work/medium.txt"
VG_BATCH_OUT=$work/nohup bash -c 'nohup "$0" "$1" 1 -compr "Motion JPEG" >/dev/null 2>&1 &' "$script" "$work/medium.txt"
end=$((SECONDS + 300))
until [ -s "$work/nohup/results.tsv" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.1; done
check "a run whose parent ended" "1	0	$work/in/medium.avi	$work/nohup/medium_steady.avi" \
  "$(cat "$work/nohup/results.tsv" 2>/dev/null)"

[ "$failures" -eq 0 ] && echo "all batch task checks passed"
exit $((failures > 0))
