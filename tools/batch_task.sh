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
# The destination is NAME_steady.avi for the source NAME.EXT. The task's line in the results
# is: index, exit status, source, destination (tab-separated). The results are
# VG_BATCH_OUT/results-JOBID.tsv in a Slurm job array ($SLURM_ARRAY_JOB_ID: a fresh file for
# each submission), else VG_BATCH_OUT/results.tsv. The script exits with vantaglide's status
# (2 for a wrong call of its own).
#
# Slurm stops a task (scancel, the time limit) with a TERM to each of its processes:
# vantaglide stops cleanly (status 130, no destination left), and the task then records its
# line, names the stop on its error output and removes its temporary store. A task stopped
# before vantaglide ran records 128 + the signal's number (143 for TERM). By hand, signal the task's process group: a
# signal to the script alone waits for vantaglide's end.
#
# With Slurm, from any folder, the script named by its full path (sbatch runs a copy of a
# script it is given, away from the checkout, so it is given through --wrap):
#   checkout=/path/to/checkout bin=/path/to/checkout/build/release store=$PWD/batch.sqlite3
#   VT_REGISTRY=$store "$bin"/platform/regsvr/regsvr -s "$bin"/filter/Belvantis.ax
#   VT_REGISTRY=$store "$bin"/platform/reg/reg add \
#     "HKCU\Software\Korvane\Vantaglide Application\Settings" /v "output mode" /t REG_DWORD /d 0 /f
#   ls "$PWD"/videos/*.mp4 > list.txt
#   job=$(sbatch --parsable --array=1-"$(wc -l < list.txt)" \
#     --export=ALL,VG_BATCH_OUT="$PWD/steady",VG_BATCH_STORE="$store" \
#     --wrap "'$checkout/tools/batch_task.sh' list.txt -compr 'MPEG-4 Part 2'")
#   # once the array has ended, its failures:
#   awk -F'\t' '$2 != 0 { print $3 " failed with exit status " $2 }' steady/results-"$job".tsv
# Slurm refuses an array index above its MaxArraySize less one (1000 by default; see
# `scontrol show config | grep MaxArraySize`), so a longer list goes in parts of 1000 lines,
# each an array and a results file of its own:
#   split -d -a 3 -l 1000 list.txt list.part.
#   for part in list.part.*; do
#     sbatch --array=1-"$(wc -l < "$part")" --export=... --wrap "'$checkout/tools/batch_task.sh' '$part' ..."
#   done
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: $0 LIST [INDEX] [VANTAGLIDE OPTION...] (INDEX from 1, else \$SLURM_ARRAY_TASK_ID)" >&2
  exit 2
}
# Noted here and acted on between the steps: while vantaglide runs, bash takes a trapped
# signal once the program has ended, and the program, which got the signal too, stops
# cleanly. Passing the signal on would give it a second one, which ends it at once.
stopped="" stop_status=0
trap 'stopped=TERM stop_status=143' TERM
trap 'stopped=INT stop_status=130' INT
trap 'stopped=HUP stop_status=129' HUP
store_dir=""
trap '[ -z "$store_dir" ] || rm -rf "$store_dir"' EXIT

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
destination=$out/${name%.*}_steady.avi
results=$out/results.tsv
[ -z "${SLURM_ARRAY_JOB_ID:-}" ] || results=$out/results-$SLURM_ARRAY_JOB_ID.tsv

if [ -n "${VG_BATCH_STORE:-}" ]; then
  [ -r "$VG_BATCH_STORE" ] || { echo "$0: cannot read the store $VG_BATCH_STORE" >&2; exit 2; }
  store_dir=$(mktemp -d "${TMPDIR:-/tmp}/vgstore.XXXXXX") || exit 2
  # The log beside a store holds writes not yet folded into it.
  cp "$VG_BATCH_STORE" "$store_dir/registry.sqlite3" || exit 2
  if [ -e "$VG_BATCH_STORE-wal" ]; then
    cp "$VG_BATCH_STORE-wal" "$store_dir/registry.sqlite3-wal" || exit 2
  fi
  export VT_REGISTRY=$store_dir/registry.sqlite3
fi

echo "task $index: $source -> $destination" >&2
if [ -z "$stopped" ]; then
  "$program" -in "$source" -out "$destination" "$@"
  status=$?
else
  status=$stop_status
fi
# One short line per task: appends of this size do not interleave between tasks.
printf '%s\t%s\t%s\t%s\n' "$index" "$status" "$source" "$destination" >>"$results"
if [ -n "$stopped" ] && [ "$status" -ne 0 ]; then
  echo "task $index: $source was stopped by SIG$stopped (cancelled or out of time), exit status $status" >&2
elif [ "$status" -ne 0 ]; then
  echo "task $index: $source failed with exit status $status" >&2
fi
exit "$status"
