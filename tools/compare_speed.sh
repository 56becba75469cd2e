#!/usr/bin/env bash
# Speed figures side by side on this machine, in one run: the commands of each comparison
# alternate (A B, B A, ...), decoding is included on both sides, and every figure is the
# median of SPEED_RUNS runs (at least 5). The clips: 480x360 and 640x360 shaky clips of a
# textured scene from make_shaky_clip (H.264), and the 640x360 clip scaled to 1280x720 and
# 1920x1080 with FFmpeg's scale filter. Engine settings: quality mode 3, ranges of 20 frames.
#
#  (a) the engine path (ffmpeg decoding to raw BGR | stabilize_raw | null) against vid.stab's
#      two passes at their defaults (vidstabdetect, then vidstabtransform) to a null output;
#  (b) vantaglide writing MPEG-4 AVI against the two passes writing MPEG-4 AVI;
#  (c) the engine path with every thread against one (VG_THREADS=1);
#  (d) frames per second of the engine alone at 1280x720 (stabilize_raw on raw frames from
#      a file, to a null output).
#
# Wall time from /usr/bin/time; processor time is user + system time of the command and of
# every process it started. The load average is printed with each comparison: other work on
# the machine changes the figures, so run it on a quiet machine. At the end a table gathers
# the ratios of every size. Not part of the tests (about ten minutes on 8 processors).
#
# Usage: tools/compare_speed.sh [--pin CPUS]
#   --pin CPUS   runs every command of both sides under taskset -c CPUS (e.g. 4-7: four
#                processors), so that both sides have the same processors; the engine and
#                FFmpeg then take one thread per processor of that set.
#
# Environment: VG_BUILD_DIR (default build/release), SPEED_RUNS (default 5), SPEED_FRAMES
# (frames per size, default "480x360:300 640x360:300 1280x720:120 1920x1080:60"), SPEED_JOBS
# (build jobs, default one per processor), SPEED_PIN (as --pin).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VG_BUILD_DIR:-build/release}
runs=${SPEED_RUNS:-5}
sizes=${SPEED_FRAMES:-"480x360:300 640x360:300 1280x720:120 1920x1080:60"}
pin=${SPEED_PIN:-}
while [ $# -gt 0 ]; do
  case $1 in
    --pin)
      [ $# -ge 2 ] || { echo "compare_speed.sh: --pin needs a processor list, such as 4-7" >&2; exit 2; }
      pin=$2
      shift 2
      ;;
    *)
      echo "compare_speed.sh: unknown argument '$1' (usage: compare_speed.sh [--pin CPUS])" >&2
      exit 2
      ;;
  esac
done
if ! [[ $runs =~ ^[0-9]+$ ]] || [ "$runs" -lt 5 ]; then
  echo "compare_speed.sh: SPEED_RUNS must be a whole number of 5 or more" >&2
  exit 2
fi
for tool in ffmpeg /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "compare_speed.sh: $tool is missing" >&2; exit 2; }
done
pinned=()
if [ -n "$pin" ]; then
  command -v taskset >/dev/null || { echo "compare_speed.sh: taskset is missing (for --pin)" >&2; exit 2; }
  taskset -c "$pin" true 2>/dev/null || { echo "compare_speed.sh: cannot run on processors '$pin'" >&2; exit 2; }
  pinned=(taskset -c "$pin")
fi
[[ $(ffmpeg -hide_banner -filters 2>/dev/null) == *vidstabdetect* ]] ||
  { echo "compare_speed.sh: this ffmpeg has no vid.stab filters" >&2; exit 2; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${SPEED_JOBS:-$(nproc)}" --target vantaglide Belvantis regsvr reg make_shaky_clip \
  stabilize_raw >/dev/null
bin=$root/$build

work=$(mktemp -d "${TMPDIR:-/tmp}/vantaglide-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A registry store of the script's own (never the user's): AVI output, progressive material.
export VT_REGISTRY="$work/registry.sqlite3"
"$bin/platform/regsvr/regsvr" "$bin/filter/Belvantis.ax" >/dev/null
settings='HKCU\Software\Korvane\Vantaglide Application\Settings'
"$bin/platform/reg/reg" add "$settings" /v "output mode" /t REG_DWORD /d 0 /f >/dev/null
"$bin/platform/reg/reg" add "$settings" /v dvinterlace /t REG_DWORD /d 0 /f >/dev/null

load() { cut -d' ' -f1-3 /proc/loadavg; }

# timed FILE COMMAND: runs the shell command (on the pinned processors), appends "wall
# processor" seconds to FILE.
timed() {
  if ! /usr/bin/time -f '%e %U %S' -o "$work/time" "${pinned[@]}" bash -c "$2" >/dev/null 2>"$work/errors"; then
    echo "compare_speed.sh: failed: $2" >&2
    cat "$work/errors" >&2
    exit 1
  fi
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time" >>"$1"
}
# median FILE COLUMN
median() {
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }'; }

# compare LABEL NAME_A COMMAND_A NAME_B COMMAND_B: alternating runs, then the medians and
# the ratios A / B, which are left in wallRatio and processorRatio.
compare() {
  local label=$1 nameA=$2 a=$3 nameB=$4 b=$5 loadBefore
  loadBefore=$(load)
  rm -f "$work/a" "$work/b"
  for ((run = 1; run <= runs; ++run)); do
    if ((run % 2)); then
      timed "$work/a" "$a"
      timed "$work/b" "$b"
    else
      timed "$work/b" "$b"
      timed "$work/a" "$a"
    fi
  done
  local wa wb ca cb
  wa=$(median "$work/a" 1) wb=$(median "$work/b" 1) ca=$(median "$work/a" 2) cb=$(median "$work/b" 2)
  wallRatio=$(ratio "$wa" "$wb") processorRatio=$(ratio "$ca" "$cb")
  printf '  %s (load average %s before, %s after)\n' "$label" "$loadBefore" "$(load)"
  printf '    %-34s wall %7.2f s  processor %7.2f s\n' "$nameA" "$wa" "$ca" "$nameB" "$wb" "$cb"
  printf '    %-34s wall %5sx     processor %5sx\n' "ratio" "$wallRatio" "$processorRatio"
}

if [ -n "$pin" ]; then
  where="pinned to processors $pin ($("${pinned[@]}" nproc) of $(nproc))"
else
  where="$(nproc) processors"
fi
echo "Speed figures: $where, medians of $runs runs, load average $(load) at the start"
summary=()
for entry in $sizes; do
  size=${entry%%:*} frames=${entry##*:}
  w=${size%x*} h=${size#*x}
  clip=$work/clip-$size.mp4
  case $size in
    480x360 | 640x360)
      "$bin/tools/make_shaky_clip" --size "$size" --frames "$frames" --seed 1 -o "$work/shaky.bgr" >/dev/null 2>&1
      ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -video_size "$size" -framerate 25 -i "$work/shaky.bgr" \
        -c:v libx264 -crf 16 -pix_fmt yuv420p "$clip"
      rm -f "$work/shaky.bgr"
      ;;
    *)
      # An upscale of the 640x360 clip (made here when the list does not hold it).
      [ -f "$work/base-$frames.mp4" ] || {
        "$bin/tools/make_shaky_clip" --size 640x360 --frames "$frames" --seed 1 -o "$work/shaky.bgr" >/dev/null 2>&1
        ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -video_size 640x360 -framerate 25 \
          -i "$work/shaky.bgr" -c:v libx264 -crf 16 -pix_fmt yuv420p "$work/base-$frames.mp4"
        rm -f "$work/shaky.bgr"
      }
      ffmpeg -nostdin -v error -y -i "$work/base-$frames.mp4" -vf "scale=$w:$h" -c:v libx264 -crf 16 \
        -pix_fmt yuv420p "$clip"
      ;;
  esac
  echo
  echo "$size, $frames frames (load average $(load))"
  decode="ffmpeg -nostdin -v error -i '$clip' -f rawvideo -pix_fmt bgr24 -"
  engine="$decode | '$bin/tools/stabilize_raw' --size $size --lengths 20 --quality 3 -q -o /dev/null"
  vidstab_null="ffmpeg -nostdin -v error -y -i '$clip' -vf vidstabdetect=result='$work/t.trf' -f null - &&
    ffmpeg -nostdin -v error -y -i '$clip' -vf vidstabtransform=input='$work/t.trf' -f null -"
  vantaglide="'$bin/app/vantaglide' -in '$clip' -out '$work/v.avi' -compr 'MPEG-4 Part 2' -me 3"
  vidstab_mpeg4="ffmpeg -nostdin -v error -y -i '$clip' -vf vidstabdetect=result='$work/t.trf' -f null - &&
    ffmpeg -nostdin -v error -y -i '$clip' -vf vidstabtransform=input='$work/t.trf' -c:v mpeg4 -q:v 3 '$work/f.avi'"
  sizeLoad=$(load)
  compare "(a) engine path against vid.stab, null output" "engine path" "$engine" "vid.stab two passes" \
    "$vidstab_null"
  engineWall=$wallRatio
  compare "(b) vantaglide against vid.stab, MPEG-4 AVI" "vantaglide" "$vantaglide" "vid.stab two passes" \
    "$vidstab_mpeg4"
  programWall=$wallRatio programProcessor=$processorRatio
  compare "(c) engine path, every thread against one" "every thread" "$engine" "VG_THREADS=1" \
    "export VG_THREADS=1; $engine"
  summary+=("$(printf '%-10s %10s %10s %12s %14s   %s .. %s' "$size" "$programWall" "$programProcessor" \
    "$engineWall" "$processorRatio" "$sizeLoad" "$(load)")")
  if [ "$size" = 1280x720 ]; then
    ffmpeg -nostdin -v error -y -i "$clip" -f rawvideo -pix_fmt bgr24 "$work/frames.bgr"
    rm -f "$work/e"
    for ((run = 1; run <= runs; ++run)); do
      timed "$work/e" "'$bin/tools/stabilize_raw' --size $size --lengths 20 --quality 3 -q -i '$work/frames.bgr' -o /dev/null"
    done
    rm -f "$work/frames.bgr"
    wall=$(median "$work/e" 1)
    printf '  (d) engine alone, raw frames from a file: %.1f frames/s (median wall %.2f s)\n' \
      "$(awk -v f="$frames" -v s="$wall" 'BEGIN { print f / s }')" "$wall"
  fi
  rm -f "$clip" "$work/v.avi" "$work/f.avi" "$work/t.trf"
done
echo
echo "Summary ($where): ratios to vid.stab's two passes, and of every thread to one"
printf '%-10s %10s %10s %12s %14s   %s\n' "" "(b) wall" "(b) proc." "(a) wall" "(c) processor" \
  "load average during the size"
printf '%s\n' "${summary[@]}"
echo
echo "load average $(load) at the end"
