#!/usr/bin/env bash
# One task of a batch: stabilizes the source on one line of a list file with vantaglide,
# for a job array of a scheduler (Slurm: one task per line, the task id picks the line).
#
# Usage: tools/batch_task.sh LIST [INDEX] [VANTAGLIDE OPTION...]
#   LIST   a file of source paths, one a line
#   INDEX  the line to run, from 1; without it $SLURM_ARRAY_TASK_ID
# Environment:
#   VANTAGLIDE     the program (default: build/release/app/vantaglide of this script's checkout)
#   VG_BATCH_OUT   the folder of the outputs and of the results (default: the source's folder)
#   VG_BATCH_STORE a prepared registry store (the module registered, the settings set) that the
#                  task copies into a temporary folder of its own and runs on; the folder goes
#                  when the task ends, is cancelled or runs out of time. A store may be shared
#                  by the processes of one machine only, so tasks on several machines need it.
#   VT_REGISTRY    without VG_BATCH_STORE: the registry store the run uses
# The destination is NAME_steady.avi for the source NAME.EXT, or NAME_steady-INDEX.avi when
# another line of the list has a source of the same NAME (day1/a.mp4 and day2/a.mp4, a.mp4
# and a.mov), so that every line of a list has a destination of its own. The task's line in
# the results is: index, exit status, source, destination written (tab-separated). The
# results are VG_BATCH_OUT/results-JOBID.tsv in a Slurm job array ($SLURM_ARRAY_JOB_ID: a
# fresh file for each submission), else VG_BATCH_OUT/results.tsv. A task refused for its own
# call records its line with status 2 when it knows the line's source (a store that cannot be
# read). The script exits with vantaglide's status (2 for a wrong call of its own).
#
# A stop signal (TERM, INT, HUP) to the script is passed on to vantaglide, which stops cleanly
# (status 130, no destination left, an older one kept); the task then records its line, names
# the stop on its error output, removes its temporary store and ends by the same signal, so
# that a calling shell's loop stops too (Ctrl-C). When the signal reaches the script and
# vantaglide at once (a process group's signal, Ctrl-C in a terminal), vantaglide takes the
# script's copy for the same stop. A task stopped before vantaglide ran records 128 + the
# signal's number (143 for TERM). In a Slurm task (SLURM_JOB_ID set) the script also stops as
# for a TERM when its parent, the batch shell that runs the --wrap line, ends: with cgroup
# process tracking Slurm signals only that shell (scancel, the time limit).
#
# With Slurm, from any folder, the script named by its full path (sbatch runs a copy of a
# script it is given, away from the checkout, so it is given through --wrap):
#   checkout=/path/to/checkout bin=/path/to/checkout/build/release store=$PWD/batch.sqlite3
#   VT_REGISTRY=$store "$bin"/platform/regsvr/regsvr -s "$bin"/filter/Belvantis.ax
#   VT_REGISTRY=$store "$bin"/platform/reg/reg add \
#     "HKCU\Software\Korvane\Vantaglide Application\Settings" /v "output mode" /t REG_DWORD /d 0 /f
#   ls "$PWD"/videos/*.mp4 > list.txt
#   sbatch --array=1-"$(wc -l < list.txt)" \
#     --export=ALL,VG_BATCH_OUT="$PWD/steady",VG_BATCH_STORE="$store" \
#     --wrap "'$checkout/tools/batch_task.sh' list.txt -compr 'MPEG-4 Part 2'"
#   # once the array has ended, the files of the list that did not complete (failed, stopped
#   # or never ran), by line number:
#   cat steady/results*.tsv 2>/dev/null | awk -F'\t' '$2 == 0 { ok[$1 FS $3] }
#     END { while ((getline s < "list.txt") > 0) if (!((++n FS s) in ok)) print n FS s }'
# Slurm refuses an array index above its MaxArraySize less one (1000 by default; see
# `scontrol show config | grep MaxArraySize`), so a longer list goes in arrays of 1000 tasks,
# each task given its line of the whole list (each array has a results file of its own):
#   lines=$(wc -l < list.txt)
#   for ((first = 0; first < lines; first += 1000)); do
#     sbatch --array=1-"$((lines - first < 1000 ? lines - first : 1000))" --export=... \
#       --wrap "'$checkout/tools/batch_task.sh' list.txt \$((SLURM_ARRAY_TASK_ID + $first)) ..."
#   done
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: $0 LIST [INDEX] [VANTAGLIDE OPTION...] (INDEX from 1, else \$SLURM_ARRAY_TASK_ID)" >&2
  exit 2
}
# A stop signal is noted and passed on to vantaglide once it runs; the script waits for
# vantaglide in the background, so the trap is taken at once.
stopped="" stop_status=0 child="" passed=""
pass_on() {
  [ -n "$stopped" ] && [ -n "$child" ] && [ -z "$passed" ] || return 0
  passed=1
  kill -s "$stopped" "$child" 2>/dev/null
}
stop() {  # stop SIGNAL STATUS
  [ -n "$stopped" ] || stopped=$1 stop_status=$2
  pass_on
}
trap 'stop TERM 143' TERM
trap 'stop INT 130' INT
trap 'stop HUP 129' HUP
store_dir="" watcher=""
clean_up() {
  [ -z "$store_dir" ] || rm -rf "$store_dir"
  store_dir=""
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null
  watcher=""
}
trap clean_up EXIT

# In a Slurm task the parent is the batch shell, which ends before the script only when it
# was signalled: with cgroup process tracking the only signal of a cancelled task.
parent_of() {  # parent_of PID: its parent's pid (field 4 of its stat, after the name's ')')
  local stat
  read -r stat <"/proc/$1/stat" 2>/dev/null || return 1
  stat=${stat##*) }
  set -- $stat
  echo "$2"
}
if [ -n "${SLURM_JOB_ID:-}" ]; then
  parent=$PPID
  # A parent that had already ended hands the script to the init process.
  [ "$parent" -ne 1 ] || stop TERM 143
  (
    while now=$(parent_of $$) && [ "$now" = "$parent" ]; do sleep 1; done
    [ -z "$now" ] || kill -TERM $$ 2>/dev/null
  ) &
  watcher=$!
fi

[ $# -ge 1 ] || usage
list=$1
shift
if [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  index=$1
  shift
else
  index=${SLURM_ARRAY_TASK_ID:-}
fi
[[ $index =~ ^[0-9]+$ ]] && [ "$index" -ge 1 ] || { echo "$0: no task index (give INDEX or set SLURM_ARRAY_TASK_ID)" >&2; usage; }
[ -r "$list" ] || { echo "$0: cannot read the list $list" >&2; exit 2; }
source=$(sed -n "${index}p" "$list")
[ -n "$source" ] || { echo "$0: the list $list has no line $index" >&2; exit 2; }

program=${VANTAGLIDE:-$here/build/release/app/vantaglide}
name=$(basename "$source")
out=${VG_BATCH_OUT:-$(dirname "$source")}
mkdir -p "$out" || exit 2
# Lines whose sources share a name would share a destination: each gets its index.
stem=${name%.*}
same=$(stem=$stem awk '{ n = $0; sub(/\/+$/, "", n); sub(/.*\//, "", n); sub(/\.[^.]*$/, "", n)
  if (n == ENVIRON["stem"]) c++ } END { print c + 0 }' "$list")
destination=$out/${stem}_steady.avi
[ "$same" -le 1 ] || destination=$out/${stem}_steady-$index.avi
results=$out/results.tsv
[ -z "${SLURM_ARRAY_JOB_ID:-}" ] || results=$out/results-$SLURM_ARRAY_JOB_ID.tsv

# Records the task's line, names a failure or a stop, and ends: by the stop's signal when
# one came, else with the status.
finish() {  # finish STATUS
  local status=$1
  # One short line per task: appends of this size do not interleave between tasks.
  printf '%s\t%s\t%s\t%s\n' "$index" "$status" "$source" "$destination" >>"$results"
  if [ -n "$stopped" ] && [ "$status" -ne 0 ]; then
    if [ "$stopped" = INT ]; then
      echo "task $index: $source was interrupted by SIGINT, exit status $status" >&2
    else
      echo "task $index: $source was stopped by SIG$stopped (cancelled or out of time), exit status $status" >&2
    fi
  elif [ "$status" -ne 0 ]; then
    echo "task $index: $source failed with exit status $status" >&2
  fi
  clean_up
  if [ -n "$stopped" ]; then
    trap - EXIT "$stopped"
    kill -s "$stopped" $$
  fi
  exit "$status"
}

if [ -n "${VG_BATCH_STORE:-}" ]; then
  [ -r "$VG_BATCH_STORE" ] || { echo "$0: cannot read the store $VG_BATCH_STORE" >&2; finish 2; }
  store_dir=$(mktemp -d "${TMPDIR:-/tmp}/vgstore.XXXXXX") || finish 2
  # The log beside a store holds writes not yet folded into it.
  cp "$VG_BATCH_STORE" "$store_dir/registry.sqlite3" || finish 2
  if [ -e "$VG_BATCH_STORE-wal" ]; then
    cp "$VG_BATCH_STORE-wal" "$store_dir/registry.sqlite3-wal" || finish 2
  fi
  export VT_REGISTRY=$store_dir/registry.sqlite3
fi

echo "task $index: $source -> $destination" >&2
[ -z "$stopped" ] || finish "$stop_status"
"$program" -in "$source" -out "$destination" "$@" &
child=$!
pass_on
# A trapped signal ends a wait early: waited for again until vantaglide has ended, whose
# status a last wait gives (bash keeps it).
while :; do
  wait "$child"
  kill -0 "$child" 2>/dev/null || break
done
wait "$child"
status=$?
child=""
finish "$status"
