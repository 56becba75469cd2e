#!/usr/bin/env bash
# Builds every libFuzzer target with clang (address and undefined-behaviour sanitisers)
# and runs each for a while: ./tools/fuzz.sh [seconds per target, default 60].
# Targets read outside bytes: resource scripts, module files, persisted filter streams.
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

# Seeds: a real module file for the section reader, a script for the parser.
mkdir -p "$out/ElfSectionFuzz.corpus" "$out/ResourceScriptFuzz.corpus" "$out/PersistStreamFuzz.corpus"
cp /bin/true "$out/ElfSectionFuzz.corpus/true" 2>/dev/null || true
printf 'FILEVERSION 2,2,0,2\nLANGUAGE 1033 1252\nVALUE "FileVersion" "2, 2, 0, 2"\nSTRING 152 "a\\nb"\n' \
  > "$out/ResourceScriptFuzz.corpus/seed"
for target in ResourceScriptFuzz ElfSectionFuzz PersistStreamFuzz; do
  echo "== $target ($seconds s) =="
  "$out/$target" -max_total_time="$seconds" -max_len=65536 "$out/$target.corpus"
done
