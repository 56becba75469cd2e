#!/usr/bin/env bash
# Builds every libFuzzer target with clang (address and undefined-behaviour sanitisers)
# and runs each for a while: ./tools/fuzz.sh [seconds per target, default 60].
# Targets read outside bytes: resource scripts and their bitmaps, module files, persisted
# filter streams, the image library's file readers (raw YUV 4:2:0, planar 4:2:2, Abekas, PGM, PPM), the
# stabilization filter's saved-graph stream read by a real filter, AVI and Matroska headers,
# DV frames, the format blocks of media types from other filters and streams' display matrices,
# names in a destination's folder, the paths of files dropped on a window, the application's
# command line and the source files it probes to name a failure's cause, reg's command line,
# the memory figures the engine reads (/proc/meminfo, the cgroup's files), BMP files read by
# the kit's image, the window layer's Windows command lines (WinExec) and file dialog filter
# texts, the texts the kit's dialogs and hyperlinks read from the registry (stored
# placements, browser command lines), the kit's archives of time codes, file facts and fonts,
# and the program's window texts with a blank that a language module carries.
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
clang++ "${flags[@]}" tests/platform/fuzz/MatroskaHeaderScanFuzz.cpp \
  platform/media/runtime/filters/MatroskaHeaderScan.cpp -o "$out/MatroskaHeaderScanFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/TemporaryOutputFuzz.cpp platform/media/runtime/filters/TemporaryOutput.cpp \
  -o "$out/TemporaryOutputFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/DvFrameFuzz.cpp platform/media/runtime/filters/DvFrame.cpp -o "$out/DvFrameFuzz"
clang++ "${flags[@]}" tests/platform/fuzz/MediaTypeFuzz.cpp platform/media/runtime/filters/FfmpegTypes.cpp \
  platform/media/runtime/filters/CodecParameters.cpp platform/media/CMediaType.cpp platform/win/SystemMessages.cpp \
  $(pkg-config --cflags --libs libavformat libavcodec libavutil) -o "$out/MediaTypeFuzz"

# The application's command line: words of any bytes.
clang++ "${flags[@]}" -Iapp -Iapp/kit -Iplatform/ui tests/app/fuzz/CommandLineFuzz.cpp app/CCommandLineInfoEx.cpp \
  app/COptionCheck.cpp app/kit/CQXFileInfo.cpp platform/ui/CArchive.cpp platform/ui/CFile.cpp \
  -o "$out/CommandLineFuzz"
# An archive of any bytes loaded as the kit's time code, file facts and font (whose text is
# measured through the device context).
clang++ "${flags[@]}" -fPIC -Iapp/kit -Iplatform/ui -Iplatform/ui/painting tests/app/fuzz/KitArchiveFuzz.cpp \
  app/kit/CQXTimeCode.cpp app/kit/CQXFileInfo.cpp app/kit/CQXFont.cpp platform/ui/CArchive.cpp platform/ui/CFile.cpp \
  platform/ui/painting/*.cpp "${win[@]}" $(pkg-config --cflags --libs Qt6Gui) -ldl -o "$out/KitArchiveFuzz"
# A source file of any bytes, probed as the program does to name a failure's cause.
clang++ "${flags[@]}" -Iapp tests/app/fuzz/SourceProbeFuzz.cpp app/CSourceProbe.cpp \
  $(pkg-config --cflags --libs libavformat libavcodec libavutil) -o "$out/SourceProbeFuzz"
# A BMP file of any bytes read by the kit's image, drawn through the device context and written
# back.
clang++ "${flags[@]}" -fPIC -Iplatform/ui -Iplatform/ui/painting -Iapp/kit tests/app/fuzz/BmpReadFuzz.cpp \
  app/kit/CQXImage.cpp platform/ui/CFile.cpp platform/ui/CArchive.cpp platform/ui/painting/*.cpp "${win[@]}" \
  $(pkg-config --cflags --libs Qt6Gui) -ldl -o "$out/BmpReadFuzz"
# A bitmap resource's packed DIB of any bytes, turned into pixels through the device context.
clang++ "${flags[@]}" -fPIC -Iplatform/ui -Iplatform/ui/painting -Iplatform/ui/resources \
  tests/platform/fuzz/PackedDibFuzz.cpp platform/ui/resources/BitmapResource.cpp platform/ui/painting/*.cpp \
  "${win[@]}" $(pkg-config --cflags --libs Qt6Gui) -ldl -o "$out/PackedDibFuzz"
# The kit's texts from the registry: a dialog's stored placement and the .htm browser command.
clang++ "${flags[@]}" -Iplatform/ui -Iplatform/ui/kernel -Iplatform/ui/painting -Iapp/kit \
  tests/app/fuzz/KitStoredTextFuzz.cpp app/kit/WindowPlacementText.cpp app/kit/HyperLinkOpening.cpp \
  platform/win/Registry.cpp platform/win/RegistryStore.cpp platform/win/MessageSink.cpp -lsqlite3 \
  -o "$out/KitStoredTextFuzz"
# The program's window texts from a language module, with a blank filled in.
clang++ "${flags[@]}" -Iapp tests/app/fuzz/ResourceTextFormatFuzz.cpp app/ResourceTextFormat.cpp \
  -o "$out/ResourceTextFormatFuzz"
# reg's command line: keys, type names and numbers.
clang++ "${flags[@]}" -Iplatform/reg tests/platform/fuzz/RegCommandLineFuzz.cpp platform/reg/RegCommandLine.cpp \
  -o "$out/RegCommandLineFuzz"

# Command lines split by the Windows rules (WinExec) and the file dialogs' filter texts.
clang++ "${flags[@]}" -Iplatform/ui/dialogs tests/platform/fuzz/WindowsCommandLineFuzz.cpp \
  platform/ui/dialogs/CommandLine.cpp -o "$out/WindowsCommandLineFuzz"
clang++ "${flags[@]}" -Iplatform/ui/dialogs tests/platform/fuzz/FileFilterFuzz.cpp platform/ui/dialogs/FileFilter.cpp \
  -o "$out/FileFilterFuzz"
# Paths of files dropped from another program, read back through the drop handle.
clang++ "${flags[@]}" -Iplatform/ui -Iplatform/ui/kernel -Iplatform/ui/painting tests/platform/fuzz/DropFilesFuzz.cpp \
  platform/ui/kernel/DropFiles.cpp -o "$out/DropFilesFuzz"

# The engine's reading of the memory figures: /proc/meminfo and the cgroup's files.
clang++ "${flags[@]}" -Iengine tests/engine/fuzz/AvailableMemoryFuzz.cpp engine/AvailableMemory.cpp \
  -o "$out/AvailableMemoryFuzz"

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
  clang++ "${flags[@]}" "${img_inc[@]}" "tests/imagelib/fuzz/$target.cpp" "$out/libimagelib_fuzz.a" -ltbb -lpthread \
    -o "$out/$target"
done

# The filter with everything it stands on: its objects are compiled in parallel (the filter's
# own and the platform's with coverage, the image library and the engine without).
includes=$(find imagelib engine platform/win platform/media filter -type d -printf '-I%p ')
objects() {  # objects DIR "coverage flags" FILES...
  local dir=$1 cover=$2; shift 2
  mkdir -p "$dir"
  rm -f "$dir"/*.o
  printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} sh -c \
    'clang++ -std=c++17 -g -O1 -ffp-contract=off -fsanitize=address,undefined '"$cover $includes"' \
       -c "$1" -o "$2/$(echo "$1" | tr / _).o"' _ {} "$dir"
}
objects "$out/filter-deps" "" $(find imagelib engine -name '*.cpp')
# (the property pages stand on the window layer, which the stream reader never reaches)
objects "$out/filter-own" "-fsanitize=fuzzer-no-link" \
  $(ls filter/*.cpp | grep -v -E 'BelvantisModule.cpp|Properties.cpp|PropertyPageText.cpp') \
  platform/win/*.cpp $(ls platform/media/*.cpp | grep -v DllEntry.cpp) platform/media/runtime/ErrorText.cpp
# shellcheck disable=SC2086
clang++ "${flags[@]}" $includes tests/filter/fuzz/FilterStreamFuzz.cpp "$out"/filter-own/*.o "$out"/filter-deps/*.o \
  -lsqlite3 -ltbb -ldl -lpthread -o "$out/FilterStreamFuzz"

# Seeds: an input of every header and kind each target's reader takes, made by
# tools/fuzz_seeds.py (module files, scripts, BMP files of every header size and kind, archives,
# streams, pictures, media heads and types, texts).
targets=(ResourceScriptFuzz ElfSectionFuzz PersistStreamFuzz FilterStreamFuzz "${image_targets[@]}"
  AviHeaderScanFuzz MatroskaHeaderScanFuzz DvFrameFuzz MediaTypeFuzz TemporaryOutputFuzz CommandLineFuzz
  SourceProbeFuzz RegCommandLineFuzz AvailableMemoryFuzz BmpReadFuzz PackedDibFuzz WindowsCommandLineFuzz
  FileFilterFuzz KitStoredTextFuzz KitArchiveFuzz ResourceTextFormatFuzz DropFilesFuzz)
for target in "${targets[@]}"; do mkdir -p "$out/$target.corpus"; done
python3 tools/fuzz_seeds.py "$out"
for target in "${targets[@]}"; do
  echo "== $target ($seconds s) =="
  "$out/$target" -max_total_time="$seconds" -max_len=65536 "$out/$target.corpus"
done
