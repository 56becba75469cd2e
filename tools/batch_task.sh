#!/usr/bin/env bash
# One task of a batch: stabilizes the source on one line of a list file with vantaglide,
# for a job array of a scheduler (Slurm: one task per line, the task id picks the line).
#
# Usage: tools/batch_task.sh LIST [INDEX] [VANTAGLIDE OPTION...]
#   LIST   a file of source paths, one a line
#   INDEX  the line to run, from 1; without it $SLURM_ARRAY_TASK_ID
# Environment:
#   VANTAGLIDE   the program (default: build/release/app/vantaglide of this checkout)
#   VG_BATCH_OUT the folder of the outputs and of results.tsv (default: the source's folder)
#   VT_REGISTRY  the registry store (settings and the filter's registration) the run uses
# The destination is NAME_steady.avi for the source NAME.EXT. The task's line in
# VG_BATCH_OUT/results.tsv is: index, exit status, source, destination (tab-separated);
# the script exits with vantaglide's status (2 for a wrong call of its own).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: $0 LIST [INDEX] [VANTAGLIDE OPTION...] (INDEX from 1, else \$SLURM_ARRAY_TASK_ID)" >&2
  exit 2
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
[ -r "$list" ] || { echo "$0: cannot read the list $list" >&2; exit 2; }
source=$(sed -n "${index}p" "$list")
[ -n "$source" ] || { echo "$0: the list $list has no line $index" >&2; exit 2; }

program=${VANTAGLIDE:-$here/build/release/app/vantaglide}
name=$(basename "$source")
out=${VG_BATCH_OUT:-$(dirname "$source")}
mkdir -p "$out" || exit 2
destination=$out/${name%.*}_steady.avi

echo "task $index: $source -> $destination" >&2
"$program" -in "$source" -out "$destination" "$@"
status=$?
# One short line per task: appends of this size do not interleave between tasks.
printf '%s\t%s\t%s\t%s\n' "$index" "$status" "$source" "$destination" >>"$out/results.tsv"
if [ "$status" -ne 0 ]; then
  echo "task $index: $source failed with exit status $status" >&2
fi
exit "$status"
