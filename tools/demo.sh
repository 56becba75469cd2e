#!/usr/bin/env bash
# The main road on a fresh Debian 12 machine: installs the packages, builds the program, the
# filter module and the registry programs (regsvr, reg), registers the module in the user's
# registry store, makes a short shaky PAL clip whose true smooth camera path is known, encodes
# it to MP4, stabilizes it with vantaglide and its default settings (DV AVI, interlace support
# on), and prints how far the frames lie from the smooth path before and after.
#
# Environment: VG_BUILD_DIR (default build/release), DEMO_FRAMES (default 150),
# DEMO_OUT (default: a temporary folder, removed at the end; given, the clips stay there; a
# relative DEMO_OUT is taken from the folder the command is run from).
set -euo pipefail
if [ -n "${DEMO_OUT:-}" ]; then
  mkdir -p "$DEMO_OUT"
  DEMO_OUT=$(cd "$DEMO_OUT" && pwd)
fi
cd "$(dirname "$0")/.."
. tools/setup_debian.sh

build=${VG_BUILD_DIR:-build/release}
frames=${DEMO_FRAMES:-150}
size=720x576

echo "== building vantaglide and the filter module in $build =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantaglide Belvantis regsvr reg make_shaky_clip path_error >/dev/null

echo "== registering the filter module =="
"$build/platform/regsvr/regsvr" "$build/filter/Belvantis.ax"

if [ -n "${DEMO_OUT:-}" ]; then
  work=$DEMO_OUT
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/vantaglide-demo.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

echo "== a shaky PAL clip: $frames frames of $size at 25 frames per second, encoded to MP4 =="
"$build/tools/make_shaky_clip" --size "$size" --frames "$frames" --seed 1 \
  -o "$work/shaky.bgr" --smooth "$work/smooth.bgr" --path "$work/path.csv"
ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -video_size "$size" -framerate 25 -i "$work/shaky.bgr" \
  -c:v libx264 -crf 16 -pix_fmt yuv420p "$work/shaky.mp4"
rm -f "$work/shaky.bgr"

echo "== vantaglide -in shaky.mp4 -out steady.avi (the default settings, in a store of the demo's own) =="
# A fresh store holds the defaults whatever the user's own store says; the module is
# registered in it as in the user's.
store="$work/registry.sqlite3"
rm -f "$store"
VT_REGISTRY="$store" "$build/platform/regsvr/regsvr" "$build/filter/Belvantis.ax" >/dev/null
start=$(date +%s%N)
VT_REGISTRY="$store" "$build/app/vantaglide" -in "$work/shaky.mp4" -out "$work/steady.avi"
end=$(date +%s%N)
ms=$(((end - start) / 1000000))
printf 'stabilized in %d.%03d s: %s\n' $((ms / 1000)) $((ms % 1000)) "$work/steady.avi"
ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$work/steady.avi" |
  sed 's/^/steady.avi video: /'

echo "== measuring =="
ffmpeg -nostdin -v error -y -i "$work/shaky.mp4" -f rawvideo -pix_fmt bgr24 "$work/before.bgr"
inner=21
ffmpeg -nostdin -v error -i "$work/steady.avi" -f rawvideo -pix_fmt bgr24 - |
  "$build/tools/path_error" --size "$size" --smooth "$work/smooth.bgr" --names before,after --inner "$inner" \
    "$work/before.bgr" - >"$work/table.txt"
rm -f "$work/before.bgr" "$work/smooth.bgr"

echo
echo "Distance of the frames from the true smooth path, root mean square over the frames: pan at"
echo "the frame centre, zoom, rotation and mean displacement of the frame corners (its largest"
echo "value in brackets); the last column is the share of the shake that is left. The"
echo "stabilizer leaves the first and the last frame as they are, so the second pair of rows"
echo "leaves out the $inner frames at either end where the shake fades."
echo
cat "$work/table.txt"
if [ -n "${DEMO_OUT:-}" ]; then
  echo
  echo "The clips stay in $work. To stabilize the shaky one again:"
  echo "  $(cd "$build" && pwd)/app/vantaglide -in $work/shaky.mp4 -out $work/steady-again.avi"
fi
