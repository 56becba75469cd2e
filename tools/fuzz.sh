#!/usr/bin/env bash
# Builds every libFuzzer target with clang (address and undefined-behaviour sanitisers)
# and runs each for a while: ./tools/fuzz.sh [seconds per target, default 60].
# Targets read outside bytes: resource scripts, module files, persisted filter streams, AVI
# headers, DV frames and the format blocks of media types from other filters.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz
mkdir -p "$out"
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Iplatform/win -Iplatform/media
  -Iplatform/media/runtime/filters)
win=(platform/win/ModuleResources.cpp platform/win/ElfSection.cpp platform/win/Module.cpp)

clang++ "${flags[@]}" tests/platform/fuzz/ResourceScriptFuzz.cpp "${win[@]}" -ldl -o "$out/ResourceScriptFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/ElfSectionFuzz.cpp platform/win/ElfSection.cpp -o "$out/ElfSectionFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/PersistStreamFuzz.cpp platform/media/CPersistStream.cpp \
  platform/media/CUnknown.cpp platform/win/MemoryStream.cpp -o "$out/PersistStreamFuzz"

clang++ "${flags[@]}" tests/platform/fuzz/AviHeaderScanFuzz.cpp platform/media/runtime/filters/AviHeaderScan.cpp \
  -o "$out/AviHeaderScanFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/DvFrameFuzz.cpp platform/media/runtime/filters/DvFrame.cpp -o "$out/DvFrameFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/MediaTypeFuzz.cpp platform/media/runtime/filters/FfmpegTypes.cpp \
  platform/media/runtime/filters/CodecParameters.cpp platform/media/CMediaType.cpp platform/win/SystemMessages.cpp \
  $(pkg-config --cflags --libs libavformat libavcodec libavutil) -o "$out/MediaTypeFuzz"

# Seeds: a real module file for the section reader, a script for the parser, the head of
# an AVI file and a DV frame header.
mkdir -p "$out/ElfSectionFuzz.corpus" "$out/ResourceScriptFuzz.corpus" "$out/PersistStreamFuzz.corpus" \
  "$out/AviHeaderScanFuzz.corpus" "$out/DvFrameFuzz.corpus" "$out/MediaTypeFuzz.corpus"
printf 'RIFF\x00\x10\x00\x00AVI LIST\x40\x00\x00\x00hdrlLIST\x34\x00\x00\x00strlstrh\x08\x00\x00\x00iavsdvsd' \
  > "$out/AviHeaderScanFuzz.corpus/seed"
head -c 12000 /dev/zero | tr '\0' '\037' > "$out/DvFrameFuzz.corpus/seed"
cp /bin/true "$out/ElfSectionFuzz.corpus/true" 2>/dev/null || true
printf 'FILEVERSION 2,2,0,2\nLANGUAGE 1033 1252\nVALUE "FileVersion" "2, 2, 0, 2"\nSTRING 152 "a\\nb"\n' \
  > "$out/ResourceScriptFuzz.corpus/seed"
for target in ResourceScriptFuzz ElfSectionFuzz PersistStreamFuzz AviHeaderScanFuzz DvFrameFuzz MediaTypeFuzz; do
  echo "== $target ($seconds s) =="
  "$out/$target" -max_total_time="$seconds" -max_len=65536 "$out/$target.corpus"
done
