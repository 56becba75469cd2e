#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine where needed, builds the harness programs, makes a
# synthetic shaky clip whose true smooth camera path is known, stabilizes it and prints how far
# the frames lie from that smooth path before and after.
#
# Environment: VG_BUILD_DIR (default build/release), DEMO_SIZE (default 720x576),
# DEMO_FRAMES (default 150), DEMO_QUALITY (default 7), DEMO_LENGTHS (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup_debian.sh

build=${VG_BUILD_DIR:-build/release}
size=${DEMO_SIZE:-720x576}
frames=${DEMO_FRAMES:-150}
quality=${DEMO_QUALITY:-7}
lengths=${DEMO_LENGTHS:-20}

echo "== building the harness in $build =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target make_shaky_clip stabilize_raw path_error >/dev/null
bin=$build/tools

work=$(mktemp -d "${TMPDIR:-/tmp}/vantaglide-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== a synthetic shaky clip: $frames frames of $size, with the same clip on the true smooth path =="
"$bin/make_shaky_clip" --size "$size" --frames "$frames" --seed 1 \
  -o "$work/shaky.bgr" --smooth "$work/smooth.bgr" --path "$work/path.csv"

echo "== stabilizing it (filter lengths $lengths, quality mode $quality) and measuring =="
# The stabilized frames go straight into the measurement: every frame is compared with the
# smooth frame of the same number by the global motion between them.
"$bin/stabilize_raw" -q --size "$size" --lengths "$lengths" --quality "$quality" -i "$work/shaky.bgr" -o - |
  "$bin/path_error" --size "$size" --smooth "$work/smooth.bgr" --names before,after --inner "$((lengths + 1))" \
    "$work/shaky.bgr" - \
    >"$work/table.txt"

echo
echo "Distance of the frames from the true smooth path, root mean square over the frames: pan at"
echo "the frame centre, zoom, rotation and mean displacement of the frame corners (its largest"
echo "value in brackets). The stabilizer leaves the first and the last frame as they are, so the"
echo "second pair of rows leaves out the $((lengths + 1)) frames at either end where the shake fades."
echo
cat "$work/table.txt"
