#!/usr/bin/env bash
# Builds every libFuzzer target with clang (address and undefined-behaviour sanitisers)
# and runs each for a while: ./tools/fuzz.sh [seconds per target, default 60].
# Targets read outside bytes: resource scripts, module files, persisted filter streams, and the
# image library's file readers (raw YUV 4:2:0, planar 4:2:2, Abekas, PGM, PPM).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz
mkdir -p "$out"
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Iplatform/win -Iplatform/media)
win=(platform/win/ModuleResources.cpp platform/win/ElfSection.cpp platform/win/Module.cpp)

clang++ "${flags[@]}" tests/platform/fuzz/ResourceScriptFuzz.cpp "${win[@]}" -ldl -o "$out/ResourceScriptFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/ElfSectionFuzz.cpp platform/win/ElfSection.cpp -o "$out/ElfSectionFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/PersistStreamFuzz.cpp platform/media/CPersistStream.cpp \
  platform/media/CUnknown.cpp platform/win/MemoryStream.cpp -o "$out/PersistStreamFuzz"

# The image library once, instrumented, for its readers' targets.
img_inc=(-Iimagelib -Iimagelib/internal -Iimagelib/rgb -Iimagelib/rgb/internal -Iimagelib/yuv -Iimagelib/yuv/internal)
img_flags=(-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined "${img_inc[@]}")
mkdir -p "$out/imagelib"
img_objs=()
img_cmds=()
for src in imagelib/*.cpp imagelib/rgb/*.cpp imagelib/yuv/*.cpp; do
  obj="$out/imagelib/$(echo "$src" | tr / _).o"
  img_objs+=("$obj")
  img_cmds+=("clang++ ${img_flags[*]} -c $src -o $obj")
done
printf '%s\n' "${img_cmds[@]}" | xargs -P "$(nproc)" -I{} sh -c '{}'
rm -f "$out/libimagelib_fuzz.a"
ar rcs "$out/libimagelib_fuzz.a" "${img_objs[@]}"
image_targets=(YuvRawFuzz Yuv422Fuzz AbekasFuzz PgmFuzz PpmFuzz)
for target in "${image_targets[@]}"; do
  clang++ "${flags[@]}" "${img_inc[@]}" "tests/imagelib/fuzz/$target.cpp" "$out/libimagelib_fuzz.a" -lpthread \
    -o "$out/$target"
done

# Seeds: a real module file for the section reader, a script for the parser, small pictures
# (each image target's first bytes choose the picture size) for the image readers.
mkdir -p "$out/ElfSectionFuzz.corpus" "$out/ResourceScriptFuzz.corpus" "$out/PersistStreamFuzz.corpus"
cp /bin/true "$out/ElfSectionFuzz.corpus/true" 2>/dev/null || true
printf 'FILEVERSION 2,2,0,2\nLANGUAGE 1033 1252\nVALUE "FileVersion" "2, 2, 0, 2"\nSTRING 152 "a\\nb"\n' \
  > "$out/ResourceScriptFuzz.corpus/seed"
for target in "${image_targets[@]}"; do mkdir -p "$out/$target.corpus"; done
printf '\x02\x02\x02%s' "$(head -c 24 /dev/zero | tr '\0' 'a')" > "$out/YuvRawFuzz.corpus/seed"
printf '\x02\x02%s' "$(head -c 32 /dev/zero | tr '\0' 'b')" > "$out/Yuv422Fuzz.corpus/seed"
printf '\x01\x02%s' "$(head -c 16 /dev/zero | tr '\0' 'c')" > "$out/AbekasFuzz.corpus/seed"
printf 'P5\n# grey\n4 2\n255\n%s' "$(head -c 8 /dev/zero | tr '\0' 'd')" > "$out/PgmFuzz.corpus/seed"
printf 'P6\n2 2\n255\n%s' "$(head -c 12 /dev/zero | tr '\0' 'e')" > "$out/PpmFuzz.corpus/seed"
for target in ResourceScriptFuzz ElfSectionFuzz PersistStreamFuzz "${image_targets[@]}"; do
  echo "== $target ($seconds s) =="
  "$out/$target" -max_total_time="$seconds" -max_len=65536 "$out/$target.corpus"
done
