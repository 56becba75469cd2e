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
#                  when the task ends or is stopped, and a later task removes the folder of a
#                  task that was killed. A store may be shared by the processes of one machine
#                  only, so tasks on several machines need it.
#   VT_REGISTRY    without VG_BATCH_STORE: the registry store the run uses
# The destination is NAME_steady.avi for the source NAME.EXT, or NAME_steady-INDEX.avi when
# another line of the list has a source of the same NAME (day1/a.mp4 and day2/a.mp4, a.mp4
# and a.mov), so that every line of a list has a destination of its own. The task's line in
# the results is: index, exit status, source, destination written (tab-separated). The
# results are VG_BATCH_OUT/results-JOBID.tsv in a Slurm job array ($SLURM_ARRAY_JOB_ID: a
# fresh file for each submission), else VG_BATCH_OUT/results.tsv. A task refused for its own
# call records its line with status 2 when it knows the line's source (a store that cannot be
# read or is no registry store). An empty line of the list is no file: its task records
# nothing. The script exits with vantaglide's status (2 for a wrong call of its own).
#
# A stop signal (TERM, INT, HUP, QUIT) to the script is passed on to vantaglide, which stops
# cleanly (status 130, no destination left, an older one kept); the task then records its line,
# names the stop on its error output, removes its temporary store and ends by the same signal, so
# that a calling shell's loop stops too (Ctrl-C). A QUIT (Ctrl-\) ends it with status 131, as a
# shell reports a process that QUIT ended, but without a core file; a calling bash ignores QUIT.
# When the signal reaches the script and vantaglide at once (a process group's signal, Ctrl-C in
# a terminal), vantaglide takes the script's copy for the same stop. A task stopped before
# vantaglide ran records 128 + the signal's number (143 for TERM, 131 for QUIT); a run that
# completed or failed as the stop came records its own status. With Slurm the --wrap line starts
# with exec, so that the script is the batch step's first process: with cgroup process tracking
# Slurm signals only that process (scancel, the time limit) and kills the rest of the step once
# it has ended.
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
#     --wrap "exec '$checkout/tools/batch_task.sh' list.txt -compr 'MPEG-4 Part 2'"
#   # once the array has ended, the files of the list that did not complete (failed, stopped
#   # or never ran), by line number (the results in steady/ taken to be of this list):
#   cat steady/results*.tsv 2>/dev/null | awk -F'\t' 'BEGIN { while ((getline s < "list.txt") > 0) l[++n] = s }
#     $2 == 0 && index($0, $1 FS 0 FS l[$1] FS) == 1 { ok[$1] } END { for (i = 1; i <= n; i++) if (l[i] != "" && !(i in ok)) print i FS l[i] }'
# Slurm refuses an array index above its MaxArraySize less one (1000 by default; see
# `scontrol show config | grep MaxArraySize`), so a longer list goes in arrays of 1000 tasks,
# each task given its line of the whole list (each array has a results file of its own):
#   lines=$(wc -l < list.txt)
#   for ((first = 0; first < lines; first += 1000)); do
#     sbatch --array=1-"$((lines - first < 1000 ? lines - first : 1000))" --export=... \
#       --wrap "exec '$checkout/tools/batch_task.sh' list.txt \$((SLURM_ARRAY_TASK_ID + $first)) ..."
#   done

# A stop signal is noted from the first line on and acted on where the task stands; it is
# passed on to vantaglide once that runs (the script waits for it in the background, so the
# trap is taken at once). Descriptor 9 opens when a stop comes: the process that starts
# vantaglide looks for it once it takes INT itself (a background job of a shell begins with
# INT ignored, and an INT passed on before then would be lost), under the script's pid as
# /proc names it (not $$ in a PID namespace that has its parent's /proc).
stopped="" stop_status=0 child="" passed="" own_pid=$$
pass_on() {
  [ -n "$stopped" ] && [ -n "$child" ] && [ -z "$passed" ] || return 0
  passed=1
  kill -s "$stopped" "$child" 2>/dev/null
}
stop() {  # stop SIGNAL STATUS
  if [ -z "$stopped" ]; then
    stopped=$1 stop_status=$2
    exec 9</dev/null
  fi
  pass_on
}
exec 9>&-
trap 'stop TERM 143' TERM
trap 'stop INT 130' INT
trap 'stop HUP 129' HUP
trap 'stop QUIT 131' QUIT
read -r own_pid _ </proc/self/stat 2>/dev/null
set -uo pipefail
store_dir="" lock_fd="" line="" here="" out="" same=""

# The tools run with the stop signals ignored, so that a signal to the task's process group
# (Ctrl-C, Slurm's linuxproc tracking) cannot kill one half-way (the script notes the stop and
# acts on it after); one killed before it could ignore them (its process just made) runs again.
killed_by_stop() { [ "$1" -eq 129 ] || [ "$1" -eq 130 ] || [ "$1" -eq 131 ] || [ "$1" -eq 143 ]; }
ignore_stops() { trap '' TERM INT HUP QUIT; }
run_to_end() {  # run_to_end COMMAND...
  local status
  while :; do
    (ignore_stops; "$@")
    status=$?
    killed_by_stop "$status" || return "$status"
  done
}
capture() {  # capture NAME COMMAND...: NAME is set to what COMMAND prints
  local output status
  while :; do
    output=$(ignore_stops; "${@:2}")
    status=$?
    killed_by_stop "$status" || break
  done
  printf -v "$1" '%s' "$output"
  return "$status"
}

clean_up() {
  [ -z "$store_dir" ] || run_to_end rm -rf -- "$store_dir"
  store_dir=""
  [ -z "$lock_fd" ] || exec {lock_fd}>&-
  lock_fd=""
}
trap clean_up EXIT
# Ends the script: by the stop's signal when one came (a calling shell's loop stops too),
# else with the status. Bash ignores QUIT itself, so a trap reset leaves it ignored and the
# script cannot end by it: it exits with the status a shell gives for a QUIT (and leaves no core).
end() {  # end STATUS
  clean_up
  [ "$stopped" != QUIT ] || exit 131
  if [ -n "$stopped" ]; then
    trap - EXIT "$stopped"
    kill -s "$stopped" $$
  fi
  exit "$1"
}
usage() {
  echo "usage: $0 LIST [INDEX] [VANTAGLIDE OPTION...] (INDEX from 1, else \$SLURM_ARRAY_TASK_ID)" >&2
  end 2
}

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
# The list is read on standard input only: as an operand a name could be taken for an option
# or, by awk, for an assignment (day=1.txt).
[ -r "$list" ] || { echo "$0: cannot read the list $list" >&2; end 2; }
line_of() { sed -n "$1{s/^/=/p;q;}" <"$list"; }  # "=" and the line: an empty line is told from none
capture line line_of "$index" || { echo "$0: cannot read the list $list" >&2; end 2; }
[ -n "$line" ] || { echo "$0: the list $list has no line $index" >&2; end 2; }
source=${line#=}
[ -n "$source" ] || { echo "$0: line $index of the list $list is empty: no file to run" >&2; end 2; }

if [ -z "${VANTAGLIDE:-}" ]; then
  checkout_of() { cd "$(dirname -- "$1")/.." && pwd; }
  capture here checkout_of "$0" || end 2
fi
program=${VANTAGLIDE:-$here/build/release/app/vantaglide}
# The name as basename gives it (trailing slashes dropped), as the count below takes it.
name=${source%"${source##*[!/]}"}
name=${name##*/}
if [ -n "${VG_BATCH_OUT:-}" ]; then
  out=$VG_BATCH_OUT
else
  capture out dirname -- "$source" || end 2
fi
run_to_end mkdir -p -- "$out" || end 2
# Lines whose sources share a name would share a destination: each gets its index.
stem=${name%.*}
same_names() {
  stem=$1 awk '{ n = $0; sub(/\/+$/, "", n); sub(/.*\//, "", n); sub(/\.[^.]*$/, "", n)
    if (n == ENVIRON["stem"]) c++ } END { print c + 0 }' <"$list"
}
capture same same_names "$stem" && [[ $same =~ ^[0-9]+$ ]] || { echo "$0: cannot read the list $list" >&2; end 2; }
destination=$out/${stem}_steady.avi
[ "$same" -le 1 ] || destination=$out/${stem}_steady-$index.avi
results=$out/results.tsv
[ -z "${SLURM_ARRAY_JOB_ID:-}" ] || results=$out/results-$SLURM_ARRAY_JOB_ID.tsv

# Records the task's line, says what happened, and ends.
finish() {  # finish STATUS
  local status=$1 how
  # One short line per task: appends of this size do not interleave between tasks.
  printf '%s\t%s\t%s\t%s\n' "$index" "$status" "$source" "$destination" >>"$results"
  case $stopped in
    INT) how="interrupted by SIGINT" ;;
    TERM) how="stopped by SIGTERM (cancelled or out of time)" ;;
    *) how="stopped by SIG$stopped" ;;
  esac
  if [ -n "$stopped" ] && [ "$status" -eq 0 ]; then
    echo "task $index: $source completed before the SIG$stopped came: $destination was written" >&2
  elif [ -n "$stopped" ] && [ "$status" -ge 128 ]; then
    echo "task $index: $source was $how, exit status $status" >&2
  elif [ -n "$stopped" ]; then
    echo "task $index: $source failed with exit status $status (a SIG$stopped came as well)" >&2
  elif [ "$status" -ne 0 ]; then
    echo "task $index: $source failed with exit status $status" >&2
  fi
  end "$status"
}
[ -z "$stopped" ] || finish "$stop_status"

if [ -n "${VG_BATCH_STORE:-}" ]; then
  store=$VG_BATCH_STORE
  refuse_store() { echo "$0: the store $store $1" >&2; finish 2; }
  [ -e "$store" ] || refuse_store "does not exist"
  [ ! -d "$store" ] || refuse_store "is a folder, not a registry store file"
  [ -f "$store" ] || refuse_store "is not a regular file"
  [ -r "$store" ] || { echo "$0: cannot read the store $store" >&2; finish 2; }
  [ -s "$store" ] || refuse_store "is empty, not a registry store"
  # A registry store is an SQLite database, whose file begins with "SQLite format 3" and a 0 byte.
  capture magic od -An -tx1 -N16 -- "$store" || { echo "$0: cannot read the store $store" >&2; finish 2; }
  magic=${magic//[[:space:]]/}
  [ "$magic" = 53514c69746520666f726d6174203300 ] || refuse_store "is not a registry store (not an SQLite database)"
  [ -z "$stopped" ] || finish "$stop_status"

  # Each task's folder holds a lock for the task's life (vantaglide inherits it): a folder
  # whose lock can be taken is of a task that was killed, and goes.
  tmp=${TMPDIR:-/tmp}
  for folder in "$tmp"/vgstore.*; do
    [ -f "$folder/lock" ] || continue
    run_to_end flock -n "$folder/lock" rm -rf -- "$folder" 2>/dev/null
  done
  capture store_dir mktemp -d "$tmp/vgstore.XXXXXX" || finish 2
  # The lock file appears already locked, so that no other task takes it for a killed one's.
  exec {lock_fd}>"$store_dir/lock.new"
  run_to_end flock -n "$lock_fd" && run_to_end mv -- "$store_dir/lock.new" "$store_dir/lock" || finish 2
  # The log beside a store holds writes not yet folded into it.
  run_to_end cp -- "$store" "$store_dir/registry.sqlite3" || finish 2
  if [ -e "$store-wal" ]; then
    run_to_end cp -- "$store-wal" "$store_dir/registry.sqlite3-wal" || finish 2
  fi
  export VT_REGISTRY=$store_dir/registry.sqlite3
fi

echo "task $index: $source -> $destination" >&2
# A name that begins with '-' would be taken for an option: the program gets it as a path.
source_path=$source destination_path=$destination
[[ $source != -* ]] || source_path=./$source
[[ $destination != -* ]] || destination_path=./$destination
[ -z "$stopped" ] || finish "$stop_status"
# 128: a stop came before vantaglide could take it, and it did not run.
(
  trap - INT QUIT
  [ ! -e "/proc/$own_pid/fd/9" ] || exit 128
  exec "$program" -in "$source_path" -out "$destination_path" "$@"
) &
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
# Bash loses the status of a child that ended just as a trapped signal ended a wait for it,
# and then gives -1: the stop ended it.
if [ -n "$stopped" ] && { [ "$status" -lt 0 ] || [ "$status" -eq 128 ]; }; then
  status=$stop_status
fi
finish "$status"
