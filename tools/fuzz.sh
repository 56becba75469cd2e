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
# texts, and the texts the kit's dialogs and hyperlinks read from the registry (stored
# placements, browser command lines), and the program's window texts with a blank that a
# language module carries.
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
clang++ "${flags[@]}" -Iapp -Iapp/kit tests/app/fuzz/CommandLineFuzz.cpp app/CCommandLineInfoEx.cpp \
  app/COptionCheck.cpp app/kit/CQXFileInfo.cpp -o "$out/CommandLineFuzz"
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

# Seeds: a real module file for the section reader, a script for the parser, small pictures
# (each image target's first bytes choose the picture size) for the image readers, the head of
# an AVI file and a DV frame header.
targets=(ResourceScriptFuzz ElfSectionFuzz PersistStreamFuzz FilterStreamFuzz "${image_targets[@]}"
  AviHeaderScanFuzz MatroskaHeaderScanFuzz DvFrameFuzz MediaTypeFuzz TemporaryOutputFuzz CommandLineFuzz
  SourceProbeFuzz RegCommandLineFuzz AvailableMemoryFuzz BmpReadFuzz PackedDibFuzz WindowsCommandLineFuzz
  FileFilterFuzz KitStoredTextFuzz ResourceTextFormatFuzz DropFilesFuzz)
for target in "${targets[@]}"; do mkdir -p "$out/$target.corpus"; done
cp /bin/true "$out/ElfSectionFuzz.corpus/true" 2>/dev/null || true
printf 'FILEVERSION 2,2,0,2\nLANGUAGE 1033 1252\nVALUE "FileVersion" "2, 2, 0, 2"\nSTRING 152 "a\\nb"\n' \
  > "$out/ResourceScriptFuzz.corpus/seed"
printf '%s\n' 'DIALOG 145 0 0 186 95' 'STYLE 0x80C80880' 'CAPTION "Settings"' 'FONT 8 "MS Shell Dlg"' \
  'CONTROL "&OK" 1 "Button" 0x50010001 7 74 50 14' 'CONTROL 173 -1 "Static" 0x5000000E 0 0 10 10 0x20000' 'END' \
  'MENU 128' 'POPUP "&File"' 'MENUITEM "&Open\tCtrl+O" 32771 CHECKED' 'MENUITEM SEPARATOR' 'END' 'END' \
  'ACCELERATORS 128' '"O" 32771 VIRTKEY CONTROL' 'VK_F1 32773 VIRTKEY' 'END' \
  'BITMAP 128 3 2' 'COLOR "." 0xC0C0C0' 'COLOR "#" 0x000000' 'ROW ".#."' 'ROW "##."' 'END' \
  'TOOLBAR 128 16 15' 'BUTTON 32771' 'SEPARATOR' 'END' > "$out/ResourceScriptFuzz.corpus/window"
# The program's own menus, dialogs, texts, key table and tool bars (its bitmaps are left out:
# their size would slow every run).
cp app/resources/windows.vtrc app/resources/commands.vtrc "$out/ResourceScriptFuzz.corpus/"
printf '\x02\x02\x02%s' "$(head -c 24 /dev/zero | tr '\0' 'a')" > "$out/YuvRawFuzz.corpus/seed"
printf '\x02\x02%s' "$(head -c 32 /dev/zero | tr '\0' 'b')" > "$out/Yuv422Fuzz.corpus/seed"
printf '\x01\x02%s' "$(head -c 16 /dev/zero | tr '\0' 'c')" > "$out/AbekasFuzz.corpus/seed"
printf 'P5\n# grey\n4 2\n255\n%s' "$(head -c 8 /dev/zero | tr '\0' 'd')" > "$out/PgmFuzz.corpus/seed"
printf 'P6\n2 2\n255\n%s' "$(head -c 12 /dev/zero | tr '\0' 'e')" > "$out/PpmFuzz.corpus/seed"
# A new filter's stream: the header ("%011d " in UTF-16) and the fourteen values.
{
  for _ in $(seq 11); do printf '0\x00'; done
  printf ' \x00'
  for v in 1 3 0 0 0 0 0 0 0 7 20 20 20 20; do printf "\\x$(printf %02x "$v")\\x00\\x00\\x00"; done
} > "$out/FilterStreamFuzz.corpus/seed"
printf 'RIFF\x00\x10\x00\x00AVI LIST\x40\x00\x00\x00hdrlLIST\x34\x00\x00\x00strlstrh\x08\x00\x00\x00iavsdvsd' \
  > "$out/AviHeaderScanFuzz.corpus/seed"
printf '\x1a\x45\xdf\xa3\x84webm\xec\x81\x00\x18\x53\x80\x67\x01\x00\x00\x00\x00\x00\x10\x00' \
  > "$out/MatroskaHeaderScanFuzz.corpus/seed"
head -c 12000 /dev/zero | tr '\0' '\037' > "$out/DvFrameFuzz.corpus/seed"
printf 'out.avi\0out.avi.aZ09xY.part' > "$out/TemporaryOutputFuzz.corpus/seed"
printf -- '-in\0/home/me/a.mp4\0/OUT\0b.avi\0-zm\0-fhpan\0800' > "$out/CommandLineFuzz.corpus/seed"
printf -- '-dx\0-5\0-cbitr\04M\0-me\09\0-x\0-zm\00' > "$out/CommandLineFuzz.corpus/seed2"
cp "$out/AviHeaderScanFuzz.corpus/seed" "$out/SourceProbeFuzz.corpus/avi"
cp "$out/MatroskaHeaderScanFuzz.corpus/seed" "$out/SourceProbeFuzz.corpus/webm"
# A 2x2 eight-bit BMP with a colour table of two entries: file header, info header, table, rows.
{ printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00'
  printf '\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x08\x00'
  head -c 16 /dev/zero; printf '\x02\x00\x00\x00'; head -c 4 /dev/zero
  printf '\x00\x00\x00\x00\x00\x00\xff\x00\x01\x00\x00\x00\x00\x01\x00\x00'; } > "$out/BmpReadFuzz.corpus/seed"
printf '"C:\\Program Files\\b.exe" -a "x y" a\\\\\\"b ""' > "$out/WindowsCommandLineFuzz.corpus/seed"
printf 'Video Files (*.mp4;*.avi)|*.mp4; *.avi|All Files|*.*||' > "$out/FileFilterFuzz.corpus/seed"
printf '\x0c\x00/tmp/a clip.avi\x00/home/me/second.mpg' > "$out/DropFilesFuzz.corpus/seed"
# The same picture as a packed DIB: info header, table, rows.
tail -c +15 "$out/BmpReadFuzz.corpus/seed" > "$out/PackedDibFuzz.corpus/seed"
{ printf '%s\0' add 'HKCU\Software\Korvane' /v 'output mode' /t REG_DWORD /d 0x1F; printf /f; } \
  > "$out/RegCommandLineFuzz.corpus/seed"
printf '2,1,-1,-1,-1,-1,120,80,420,300' > "$out/KitStoredTextFuzz.corpus/placement"
printf '"/usr/bin/browser" -new "%%1"\0http://example.org/' > "$out/KitStoredTextFuzz.corpus/command"
{ head -c 8 /dev/zero; printf '%%.2f%%%% Completed of \0clip.avi'; } > "$out/ResourceTextFormatFuzz.corpus/seed"
printf 'MemTotal: 8000 kB\nMemAvailable: 4096 kB\n\0003000\n\0001000\n' > "$out/AvailableMemoryFuzz.corpus/seed"
for target in "${targets[@]}"; do
  echo "== $target ($seconds s) =="
  "$out/$target" -max_total_time="$seconds" -max_len=65536 "$out/$target.corpus"
done
