#!/usr/bin/env bash
# The batch task script as a job array runs it, its tasks one after the other here: two
# short clips and one damaged file, each task's output and exit status, and the results;
# stores that are none; then submitted as its usage shows, through a stand-in for Slurm's
# sbatch, from another folder and in arrays of a long list; sources of one name; lists and
# sources whose names a tool or the program could take for something else; the documented
# listing of the files that did not complete; the README's submission stopped as Slurm stops it
# with either process tracking; temporary stores of killed tasks; a stop at every moment of a
# task; a run that ends as the stop comes; a task whose batch shell is the first process of its
# namespace; Ctrl-C in the README's loop, Ctrl-\ in a task, and a run outside Slurm whose parent
# ends.
# Usage: BatchTaskTest.sh VANTAGLIDE REGSVR MODULE
set -u
# The tasks start with QUIT at its default, as the jobs of a terminal's shell do, whatever
# started this test (bash cannot undo a signal ignored when it started).
[ -n "${VG_TEST_QUIT_DEFAULT:-}" ] || VG_TEST_QUIT_DEFAULT=1 exec env --default-signal=QUIT "$BASH" "$0" "$@"
program=$1 regsvr=$2 module=$3
script=$(cd "$(dirname "$0")/../.." && pwd)/tools/batch_task.sh
checkout=$(dirname "$(dirname "$script")")
work=$(mktemp -d "${TMPDIR:-/tmp}/vgbatch.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/Checks.sh"
appears() {  # appears FILE [SECONDS]: waits until the file exists
  local end=$((SECONDS + ${2:-120}))
  until [ -e "$1" ]; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.02
  done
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

# A store that is none refuses the task, whose file is known: its line says so, the message
# names the store given and what is wrong with it, and nothing runs or is left.
mkdir -p "$work/stores/folder.sqlite3" "$work/stores/tmp"
echo "output mode 0" >"$work/stores/notes.txt"
: >"$work/stores/empty.sqlite3"
head -c 4096 /dev/urandom >"$work/stores/random.sqlite3"
while IFS='|' read -r store said; do
  rm -rf "$work/refused"
  VG_BATCH_OUT=$work/refused VG_BATCH_STORE=$work/stores/$store TMPDIR=$work/stores/tmp \
    "$script" "$work/list.txt" 3 2>"$work/stores/err"
  check "store $store: status" 2 $?
  check "store $store: its line" "3	2	$work/in/clip2.avi	$work/refused/clip2_steady.avi" \
    "$(cat "$work/refused/results.tsv" 2>/dev/null)"
  check "store $store: named" 1 "$(grep -c -F "the store $work/stores/$store $said" "$work/stores/err")"
  check "store $store: nothing ran" "" "$(ls "$work/refused" | grep -v -x results.tsv)"
  check "store $store: no temporary store" "" "$(ls -A "$work/stores/tmp")"
done <<'STORES'
missing.sqlite3|does not exist
notes.txt|is not a registry store (not an SQLite database)
random.sqlite3|is not a registry store (not an SQLite database)
empty.sqlite3|is empty, not a registry store
folder.sqlite3|is a folder, not a registry store file
STORES

# sbatch as far as the usage takes it, a task as Slurm's step runs it: the --wrap line in a
# script file as Slurm writes it, run by /bin/sh as the task's first process, with the job's
# variables and the exported ones, standard input /dev/null, in the submitting folder; the
# step ends with that process, and what is left of it is killed 0.3 s later. The tasks of an
# array run one after the other; with SBATCH_BACKGROUND set they start at once. Each task's
# process group is its step: the first process's pid goes to slurm-JOB_TASK.pid, and its exit
# status (128 + a signal that ended it) to slurm-JOB_TASK.end once the step has ended.
# Slurm's default MaxArraySize refuses indexes above 1000.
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
  (
    set -m
    (
      for e in "${exports[@]}"; do [ "$e" = ALL ] || export "${e?}"; done
      export SLURM_JOB_ID=$((job * 1000 + task)) SLURM_ARRAY_JOB_ID=$job SLURM_ARRAY_TASK_ID=$task
      exec /bin/sh "$spool/slurm_script"
    ) >"slurm-${job}_$task.out" 2>&1 </dev/null &
    step=$!
    set +m
    echo "$step" >"slurm-${job}_$task.pid.new" && mv "slurm-${job}_$task.pid.new" "slurm-${job}_$task.pid"
    wait "$step"
    status=$?
    if kill -0 -- "-$step" 2>/dev/null; then
      sleep 0.3
      kill -KILL -- "-$step" 2>/dev/null
    fi
    echo "$status" >"slurm-${job}_$task.end.new" && mv "slurm-${job}_$task.end.new" "slurm-${job}_$task.end"
  ) >/dev/null 2>&1 &
  [ -n "${SBATCH_BACKGROUND:-}" ] || wait $!
done
SBATCH
chmod +x "$work/bin/sbatch"
members() {  # members PGID [NAME]: the pids of a process group (its processes named NAME)
  local stat pid rest group name
  for stat in /proc/[0-9]*/stat; do
    read -r rest 2>/dev/null <"$stat" || continue
    pid=${stat#/proc/} pid=${pid%/stat}
    rest=${rest##*) } rest=${rest#* } rest=${rest#* } group=${rest%% *}  # state, parent, group
    [ "$group" = "$1" ] || continue
    if [ $# -ge 2 ]; then
      read -r name 2>/dev/null <"/proc/$pid/comm" && [ "$name" = "$2" ] || continue
    fi
    echo "$pid"
  done
}
# scancel or the time limit of a task (JOB_TASK, in the submitting folder) as Slurm does it:
# with cgroup tracking TERM (after CONT) to the step's first process only, with linuxproc
# tracking to every process of the step.
cancel() {  # cancel cgroup|linuxproc JOB_TASK
  local first pid
  appears "slurm-$2.pid" || return 1
  first=$(cat "slurm-$2.pid")
  if [ "$1" = cgroup ]; then
    kill -CONT "$first"
    kill -TERM "$first"
  else
    for pid in $(members "$first"); do
      kill -CONT "$pid"
      kill -TERM "$pid"
    done
  fi
}
ended() {  # ended JOB_TASK: waits until the step has ended; prints its first process's status
  appears "slurm-$1.end" 300 && cat "slurm-$1.end"
}
export SBATCH_JOBS=$work/jobs SBATCH_SPOOL=$work/spool TMPDIR=$work/tmp
# The tasks run on copies of a prepared store.
store=$work/prepared.sqlite3
cp "$VT_REGISTRY" "$store"
submit() {  # submit LIST ARRAY [FIRST]: an array of the list as the usage shows, its tasks given
  # their line of the whole list (from FIRST + 1); prints the job id
  PATH=$work/bin:$PATH sbatch --parsable --array="$2" \
    --export=ALL,VG_BATCH_OUT="$work/steady",VG_BATCH_STORE="$store" \
    --wrap "exec '$script' '$1' \$((SLURM_ARRAY_TASK_ID + ${3:-0})) -compr 'Motion JPEG'"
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
# Lists named as an assignment (awk's operand form) or as an option: the same rule, and
# a standard input that is not the list stays unread.
mkdir -p "$work/names/d1" "$work/names/d2"
cd "$work/names" || exit 1
cp "$work/in/clip1.avi" d1/a.avi
cp "$work/in/clip2.avi" d2/a.avi
for name in day=1.txt -s.txt; do
  printf '%s\n' "$PWD/d1/a.avi" "$PWD/d2/a.avi" >./"$name"
  rm -rf out
  for n in 1 2; do
    VG_BATCH_OUT=$PWD/out "$script" "$name" "$n" -compr "Motion JPEG" 2>/dev/null </dev/null
  done
  check "list $name: a destination each" "1 0 a_steady-1.avi|2 0 a_steady-2.avi|" \
    "$(awk -F'\t' '{ n = split($4, p, "/"); printf "%s %s %s|", $1, $2, p[n] }' out/results.tsv 2>/dev/null)"
done
# A source and an output folder whose names begin with '-', relative to the task's folder: the
# program gets them as paths, and the line keeps the list's own text.
cp "$work/in/clip1.avi" ./-clip.avi
printf '%s\n' -clip.avi >dash.txt
for out in '' -steady; do
  rm -f ./*_steady.avi
  VG_BATCH_OUT=$out "$script" dash.txt 1 -compr "Motion JPEG" 2>dash.err </dev/null
  check "a name with '-', output '$out': status" 0 $?
  destination=${out:-.}/-clip_steady.avi
  check "a name with '-', output '$out': its line" "1	0	-clip.avi	$destination" \
    "$(tail -n 1 -- "${out:-.}/results.tsv" 2>/dev/null)"
  check "a name with '-', output '$out': written" 12 "$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of csv=p=0 -- "$destination" 2>/dev/null)"
done

# The README's listing of the files that did not complete, run as written there from the
# folder of the list and of the results: a failed file, a file whose task never ran, and
# every file of a list whose tasks were all refused (a mistyped store) or never ran; an
# empty line is no file, and a name with a tab is matched whole.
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
  --wrap "exec '$script' list.txt -compr 'Motion JPEG'")
check "a mistyped store's lines" "2 2 2" "$(cut -f 2 "steady/results-$job.tsv" | paste -sd ' ')"
check "none completed" "1	$work/in/clip1.avi|2	$work/in/damaged.avi|3	$work/in/clip2.avi" \
  "$(incomplete . | paste -sd '|')"
job=$(PATH=$work/bin:$PATH sbatch --parsable --array=1-2 \
  --export=ALL,VG_BATCH_OUT="$PWD/steady",VG_BATCH_STORE="$store" \
  --wrap "exec '$script' list.txt -compr 'Motion JPEG'")
check "the failed and the never run" "2	$work/in/damaged.avi|3	$work/in/clip2.avi" "$(incomplete . | paste -sd '|')"
mkdir -p "$work/tabs/steady"
cd "$work/tabs" || exit 1
cp "$work/in/clip1.avi" "$work/in/with	tab.avi"
printf '%s\n' "$work/in/with	tab.avi" "" "$work/in/clip2.avi" >list.txt
job=$(PATH=$work/bin:$PATH sbatch --parsable --array=1-3 \
  --export=ALL,VG_BATCH_OUT="$PWD/steady",VG_BATCH_STORE="$store" \
  --wrap "exec '$script' list.txt -compr 'Motion JPEG'")
check "a name with a tab and an empty line: lines" "1 0|3 0" \
  "$(awk -F'\t' '{ print $1, $2 }' "steady/results-$job.tsv" | paste -sd '|')"
check "the empty line's task" "2" "$(ended "${job}_2")"
check "the empty line named" 1 "$(grep -c "line 2 of the list list.txt is empty" "slurm-${job}_2.out")"
check "a name with a tab and an empty line: all completed" "" "$(incomplete .)"

# Every submission shown starts the script with exec, so that it is the step's first process.
check "submissions shown with exec" "" \
  "$(grep -h -e '--wrap "' "$checkout/README.md" "$checkout/docs/command-line.md" "$script" | grep -v -e "--wrap \"exec '")"

# The README's submission, run as written there, stopped as Slurm stops a task while
# vantaglide runs: with cgroup tracking a TERM to the step's first process only, with
# linuxproc tracking to each of its processes. Each: the task ends by the TERM, its line says
# it was stopped, and it leaves no temporary file, no store, and the older destination as it was.
ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=640x480:rate=25" -frames:v 3000 -c:v mpeg4 "$work/in/long.avi"
submission=$(awk '/^sbatch --array/, /--wrap/' "$checkout/README.md")
check "the README's submission found" 3 "$(printf '%s\n' "$submission" | wc -l)"
running() {  # running OUTPUT: waits until the output shows vantaglide's progress
  local end=$((SECONDS + 120))
  until grep -q ' %  frame' "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
for how in cgroup linuxproc; do
  mkdir -p "$work/stopped-$how/steady"
  cd "$work/stopped-$how" || exit 1
  printf '%s\n' "$work/in/long.avi" >list.txt
  printf 'older' >steady/long_steady.avi
  job=$(checkout=$checkout store=$store SBATCH_BACKGROUND=1 PATH=$work/bin:$PATH bash -c "$submission")
  job=${job##* }
  if running "slurm-${job}_1.out"; then
    check "$how: a store of its own" 1 "$(ls "$work/tmp" | grep -c '^vgstore\.')"
    cancel "$how" "${job}_1"
  else
    check "$how: vantaglide ran" yes no
  fi
  check "$how: ended by the TERM" 143 "$(ended "${job}_1")"
  check "$how: its line" "1	130	$work/in/long.avi	$PWD/steady/long_steady.avi" \
    "$(cat "steady/results-$job.tsv" 2>/dev/null)"
  check "$how: the stop named" 1 "$(grep -c "long.avi was stopped by SIGTERM (cancelled or out of time), exit status 130" \
    "slurm-${job}_1.out")"
  check "$how: no temporary file" "" "$(ls steady | grep '\.part$')"
  check "$how: the store removed" "" "$(ls -A "$work/tmp")"
  check "$how: the older destination kept" older "$(head -c 16 steady/long_steady.avi)"
done

# Stand-ins for vantaglide: each says it runs (the file $VG_TEST_MARKS/ran-PID), and with
# VG_TEST_GO set waits until that file exists; on TERM it ends as it is named (dies: by it).
mkdir -p "$work/programs"
for ending in completes:0 fails:1 stops:130 dies:; do
  {
    echo '#!/usr/bin/env bash'
    [ -z "${ending#*:}" ] || echo "trap 'exit ${ending#*:}' TERM"
    echo ': >"$VG_TEST_MARKS/ran-$$"'
    echo '[ -z "${VG_TEST_GO:-}" ] || until [ -e "$VG_TEST_GO" ]; do sleep 0.02; done'
  } >"$work/programs/${ending%%:*}"
  chmod +x "$work/programs/${ending%%:*}"
done
ran() {  # ran FOLDER: waits until a stand-in runs there; prints its pid
  local end=$((SECONDS + 120)) found
  until found=$(ls "$1" 2>/dev/null | grep -m 1 '^ran-'); do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.02
  done
  echo "${found#ran-}"
}

# The temporary store of a task that was killed goes at the start of a later task; the store
# of a running task stays, also when only its program runs on (the script killed).
mkdir -p "$work/leftover/tmp" "$work/leftover/marks"
cd "$work/leftover" || exit 1
printf '%s\n' "$work/in/clip1.avi" "$work/in/clip2.avi" >list.txt
export VG_TEST_MARKS=$work/leftover/marks
leftover() {  # leftover GO: starts a task in a process group of its own whose stand-in waits
  # until GO exists, and waits until the stand-in runs; task: the task's pid, standin: the stand-in's
  rm -f marks/*
  set -m
  VG_TEST_GO=$1 VANTAGLIDE=$work/programs/completes VG_BATCH_OUT=$PWD/out VG_BATCH_STORE=$store \
    TMPDIR=$PWD/tmp "$script" list.txt 1 2>/dev/null &
  task=$!
  set +m
  standin=$(ran marks)
}
leftover "$PWD/go"
running=$task
leftover "$PWD/go"
{
  kill -KILL "$task"
  wait "$task"
} 2>/dev/null
scriptless=$standin
leftover "$PWD/never"
{
  kill -KILL -- "-$task"
  wait "$task"
} 2>/dev/null
check "three stores" 3 "$(ls tmp | wc -l)"
VANTAGLIDE=$program VG_BATCH_OUT=$PWD/out VG_BATCH_STORE=$store TMPDIR=$PWD/tmp \
  "$script" list.txt 2 -compr "Motion JPEG" 2>/dev/null
check "a later task" 0 $?
check "the killed task's store removed, the running ones' kept" 2 "$(ls tmp | wc -l)"
: >go
wait "$running"
end=$((SECONDS + 60))
while kill -0 "$scriptless" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.02; done
check "the running task's store removed by it" 1 "$(ls tmp | wc -l)"
VANTAGLIDE=$work/programs/completes VG_BATCH_OUT=$PWD/out VG_BATCH_STORE=$store TMPDIR=$PWD/tmp \
  "$script" list.txt 2 2>/dev/null
check "the store whose program ended removed" "" "$(ls -A tmp)"
unset VG_TEST_MARKS

# A stop at any moment of a task, as a process group's TERM (Ctrl-C, linuxproc tracking)
# reaches the script and whatever runs: at each tool the task runs before vantaglide (a
# stand-in that holds the task there until the signal came), and on a list of 3,000,001
# lines while its tools read it. The task records its line with the stop's status and its
# destination, says so, ends by the signal, removes its store, and vantaglide never runs.
mkdir -p "$work/moments"
cd "$work/moments" || exit 1
mkdir -p d1 d2
cp "$work/in/clip1.avi" d1/a.avi
cp "$work/in/clip2.avi" d2/a.avi
cp "$work/in/clip2.avi" d2/b.avi
printf '%s\n' "$PWD/d1/a.avi" "$PWD/d2/a.avi" "$PWD/d2/b.avi" >list.txt
held() {  # held TOOL FOLDER: a stand-in for TOOL in FOLDER whose first call waits for FOLDER/go
  local real
  real=$(command -v "$1")
  cat >"$2/$1" <<TOOL
#!/bin/bash
if [ ! -e "$2/at" ]; then
  : >"$2/at"
  until [ -e "$2/go" ]; do /bin/sleep 0.02; done
fi
exec "$real" "\$@"
TOOL
  chmod +x "$2/$1"
}
while read -r tool signal status; do
  case=$tool-$signal
  mkdir -p "$case/bin" "$case/tmp" "$case/marks"
  held "$tool" "$PWD/$case/bin"
  rm -f d2/results.tsv
  set -m
  PATH=$PWD/$case/bin:$PATH VG_TEST_MARKS=$PWD/$case/marks VANTAGLIDE=$work/programs/completes \
    VG_BATCH_STORE=$store TMPDIR=$PWD/$case/tmp VG_BATCH_OUT='' "$script" list.txt 3 2>"$case/err" &
  task=$!
  set +m
  if appears "$case/bin/at"; then
    kill -s "$signal" -- "-$task"
  else
    check "$case: the tool ran" yes no
  fi
  : >"$case/bin/go"
  wait "$task"
  check "$case: ended by the signal" "$status" $?
  check "$case: its line" "3	$status	$PWD/d2/b.avi	$PWD/d2/b_steady.avi" "$(cat d2/results.tsv 2>/dev/null)"
  case $signal in
    INT) said="interrupted by SIGINT" ;;
    QUIT) said="stopped by SIGQUIT" ;;
    *) said="stopped by SIGTERM (cancelled or out of time)" ;;
  esac
  check "$case: the stop named" 1 "$(grep -c "d2/b.avi was $said, exit status $status" "$case/err")"
  check "$case: no shell error" "" "$(grep -v -e '^task ' "$case/err")"
  check "$case: vantaglide did not run" "" "$(ls "$case/marks")"
  check "$case: no store left" "" "$(ls -A "$case/tmp")"
done <<'MOMENTS'
sed TERM 143
dirname TERM 143
mkdir TERM 143
awk TERM 143
od TERM 143
flock TERM 143
mktemp TERM 143
mv TERM 143
cp TERM 143
cp INT 130
cp QUIT 131
MOMENTS

seq -f "/nowhere/clip%.0f.mp4" 3000000 >big.txt
echo "$PWD/d1/park.avi" >>big.txt
for tool in sed awk; do
  mkdir -p "big-$tool/marks"
  rm -f d1/results.tsv
  set -m
  VG_TEST_MARKS=$PWD/big-$tool/marks VG_TEST_GO=$PWD/never VANTAGLIDE=$work/programs/dies VG_BATCH_OUT='' \
    "$script" big.txt 3000001 2>"big-$tool/err" &
  task=$!
  set +m
  # While the tool reads the list, else (on a machine fast enough) as vantaglide runs.
  end=$((SECONDS + 120))
  until [ -n "$(members "$task" "$tool")" ] || [ -n "$(ls "big-$tool/marks")" ] || [ "$SECONDS" -ge "$end" ]; do
    sleep 0.01
  done
  kill -TERM -- "-$task"
  wait "$task"
  check "big list, $tool: ended by the TERM" 143 $?
  check "big list, $tool: its line" "3000001	143	$PWD/d1/park.avi	$PWD/d1/park_steady.avi" \
    "$(cat d1/results.tsv 2>/dev/null)"
  check "big list, $tool: the stop named" 1 "$(grep -c "park.avi was stopped by SIGTERM" "big-$tool/err")"
  check "big list, $tool: no shell error" "" "$(grep -v -e '^task ' "big-$tool/err")"
done

# Ctrl-C just as vantaglide starts (held there by a stand-in that then runs it): the INT is
# not lost, the run does not complete, and the line says so.
cat >"$work/programs/held" <<PROGRAM
#!/usr/bin/env bash
: >"$work/moments/started"
until [ -e "$work/moments/let-run" ]; do sleep 0.02; done
exec "$program" "\$@"
PROGRAM
chmod +x "$work/programs/held"
rm -f d1/results.tsv
set -m
VANTAGLIDE=$work/programs/held VG_BATCH_OUT='' "$script" list.txt 1 -compr "Motion JPEG" 2>started.err &
task=$!
set +m
appears started && kill -INT -- "-$task"
: >let-run
wait "$task"
check "an INT as vantaglide starts: ended by it" 130 $?
check "an INT as vantaglide starts: its line" "1	130	$PWD/d1/a.avi	$PWD/d1/a_steady-1.avi" \
  "$(cat d1/results.tsv 2>/dev/null)"
check "an INT as vantaglide starts: nothing written" "" "$(ls d1 | grep steady)"

# A run that ends as the stop comes (the stand-ins end on the TERM as named), stopped as
# Slurm with cgroup tracking stops it: the line has the run's own status, the message says
# what happened, and the task ends by the TERM (the loop on one machine stops too).
mkdir -p "$work/at-once/marks"
cd "$work/at-once" || exit 1
printf '%s\n' "$work/in/clip1.avi" >list.txt
while IFS='|' read -r ending status said; do
  rm -f marks/*
  job=$(VANTAGLIDE=$work/programs/$ending VG_TEST_MARKS=$PWD/marks VG_TEST_GO=$PWD/never SBATCH_BACKGROUND=1 \
    PATH=$work/bin:$PATH sbatch --parsable --array=1-1 --export=ALL,VG_BATCH_OUT="$PWD/steady" \
    --wrap "exec '$script' list.txt")
  ran marks >/dev/null && cancel cgroup "${job}_1"
  check "$ending: ended by the TERM" 143 "$(ended "${job}_1")"
  check "$ending: its line" "1	$status	$work/in/clip1.avi	$PWD/steady/clip1_steady.avi" \
    "$(cat "steady/results-$job.tsv" 2>/dev/null)"
  check "$ending: said" "task 1: $work/in/clip1.avi $said" "$(grep -v -e ' -> ' "slurm-${job}_1.out")"
done <<AT_ONCE
completes|0|completed before the SIGTERM came: $PWD/steady/clip1_steady.avi was written
fails|1|failed with exit status 1 (a SIGTERM came as well)
stops|130|was stopped by SIGTERM (cancelled or out of time), exit status 130
AT_ONCE

# A task whose batch shell is the first process of its PID namespace (a containerised step)
# runs as any other.
if unshare -pf true 2>/dev/null; then
  mkdir -p "$work/namespace"
  cd "$work/namespace" || exit 1
  printf '%s\n' "$work/in/clip1.avi" >list.txt
  # LeakSanitizer (in the sanitizers' build) cannot stop the program's threads in a PID namespace
  # that has its parent's /proc, and takes what they still hold for leaks: leaks are found in
  # the other runs of this test.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    unshare -pf sh -c "SLURM_JOB_ID=7 VG_BATCH_OUT='$PWD/steady' '$script' list.txt 1 -compr 'Motion JPEG'" 2>err
  check "first of its namespace: status" 0 $?
  check "first of its namespace: its line" "1	0	$work/in/clip1.avi	$PWD/steady/clip1_steady.avi" \
    "$(cat steady/results.tsv 2>/dev/null)"
else
  echo "skipped: a task first in its PID namespace (unshare -pf does not run here)"
fi

signal_when_running() {  # signal_when_running SIGNAL GROUP OUTPUT WHAT: the signal to the process
  # group once the output shows vantaglide's progress
  if running "$3"; then
    kill -s "$1" -- "-$2"
  else
    check "$4: vantaglide ran" yes no
    kill -KILL -- "-$2"
  fi
}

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
signal_when_running INT "$loop" loop.err "the loop"
wait "$loop"
check "the loop ended by the INT" 130 $?
check "the loop's results" "1	130	$work/in/long.avi	$work/loop/steady/long_steady.avi" \
  "$(cat steady/results.tsv 2>/dev/null)"
check "interrupted named" 1 "$(grep -c "long.avi was interrupted by SIGINT" loop.err)"
check "the loop's temporary files" "" "$(ls steady | grep '\.part$')"

# Ctrl-\ while vantaglide runs (QUIT to the task's process group, as a terminal sends it): the
# run stops cleanly, the line records it, and the task ends with the status a shell gives for
# a QUIT, without a core file (the limit raised so that one would be written).
mkdir -p "$work/quit"
cd "$work/quit" || exit 1
printf '%s\n' "$work/in/long.avi" >list.txt
mkdir -p steady
printf 'older' >steady/long_steady.avi
set -m
(
  ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"
  VG_BATCH_OUT=$PWD/steady exec "$script" list.txt 1 -compr "Motion JPEG"
) 2>quit.err &
task=$!
set +m
signal_when_running QUIT "$task" quit.err QUIT
wait "$task"
check "QUIT: the task's status" 131 $?
check "QUIT: its line" "1	130	$work/in/long.avi	$PWD/steady/long_steady.avi" "$(cat steady/results.tsv 2>/dev/null)"
check "QUIT: the stop named" 1 "$(grep -c "long.avi was stopped by SIGQUIT, exit status 130" quit.err)"
check "QUIT: no core file" "" "$(ls | grep '^core')"
check "QUIT: no temporary file" "" "$(ls steady | grep '\.part$')"
check "QUIT: the older destination kept" older "$(head -c 16 steady/long_steady.avi)"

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
