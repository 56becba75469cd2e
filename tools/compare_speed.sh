#!/usr/bin/env bash
# Wall time and frames per second of vantaglide on a generated 1280x720 clip of 300 frames
# (AVI output through "MPEG-4 Part 2", quality modes 3 and 7), against FFmpeg's two-pass
# vid.stab filters (vidstabdetect, then vidstabtransform with MPEG-4 output) on the same clip.
# Run it on a quiet machine; other builds and benchmarks change the figures.
#
# Environment: VG_BUILD_DIR (default build/release), SPEED_FRAMES (default 300).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VG_BUILD_DIR:-build/release}
frames=${SPEED_FRAMES:-300}
size=1280x720
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantaglide Belvantis regsvr make_shaky_clip >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vantaglide-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tools/make_shaky_clip" --size "$size" --frames "$frames" --seed 1 -o "$work/shaky.bgr" >/dev/null
ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -video_size "$size" -framerate 25 -i "$work/shaky.bgr" \
  -c:v libx264 -crf 16 -pix_fmt yuv420p "$work/shaky.mp4"
rm -f "$work/shaky.bgr"

# A store of its own: AVI output, progressive material.
export VT_REGISTRY="$work/registry.sqlite3"
"$build/platform/regsvr/regsvr" "$build/filter/Belvantis.ax" >/dev/null
"$build/app/vantaglide" -? >/dev/null
for value in "output mode:0" "dvinterlace:0"; do
  sqlite3 "$VT_REGISTRY" "INSERT OR REPLACE INTO vals(key, name, type, data) SELECT id, '${value%%:*}', 4, ${value##*:}
    FROM keys WHERE name = 'Settings' AND parent = (SELECT id FROM keys WHERE name = 'Vantaglide Application')"
done

now() { date +%s%N; }
report() {  # report NAME START END
  local ms=$((($3 - $2) / 1000000))
  printf '%-44s %7d.%03d s  %6.1f frames/s\n' "$1" $((ms / 1000)) $((ms % 1000)) \
    "$(awk -v f="$frames" -v ms="$ms" 'BEGIN { printf "%.1f", f * 1000 / ms }')"
}

echo "$frames frames of $size, $(nproc) processors (load average $(cut -d' ' -f1-3 /proc/loadavg))"
# Interpolation mode 1 runs the engine's quality mode 7.
for mode in 3:3 7:1; do
  start=$(now)
  "$build/app/vantaglide" -in "$work/shaky.mp4" -out "$work/v${mode%%:*}.avi" -compr "MPEG-4 Part 2" \
    -me "${mode##*:}" 2>/dev/null
  report "vantaglide, quality mode ${mode%%:*}" "$start" "$(now)"
done
start=$(now)
ffmpeg -nostdin -v error -y -i "$work/shaky.mp4" -vf vidstabdetect=result="$work/t.trf" -f null -
middle=$(now)
ffmpeg -nostdin -v error -y -i "$work/shaky.mp4" -vf vidstabtransform=input="$work/t.trf" -c:v mpeg4 -q:v 3 "$work/f.avi"
end=$(now)
report "ffmpeg vidstabdetect + vidstabtransform" "$start" "$end"
report "  of which vidstabdetect" "$start" "$middle"
