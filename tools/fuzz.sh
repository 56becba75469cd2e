#!/usr/bin/env bash
# Builds every libFuzzer target with clang (address and undefined-behaviour sanitisers) and runs
# each: ./tools/fuzz.sh [SECONDS] fuzzes each for SECONDS (default 60); ./tools/fuzz.sh --seeds
# runs each once over its seeds only, the test command's check that every target builds and takes
# every seed. A target that does not build, fails on an input or leaves files in its TMPDIR gets a
# line starting "FAILED: fuzz target NAME", and the script fails once all have run. An input fails
# on any report of a sanitizer (an address error, undefined behaviour, a leak) and when it takes
# longer than VG_FUZZ_TIMEOUT seconds (default 60); the line names the input and the report. Every
# *Fuzz.cpp under tests/ is built: one that the list below leaves out is built from itself alone.
# Targets read outside bytes: resource scripts and their bitmaps, module files, persisted
# filter streams, the image library's file readers (raw YUV 4:2:0, planar 4:2:2, Abekas, PGM, PPM), the
# stabilization filter's saved-graph stream read by a real filter, AVI and Matroska headers,
# DV frames, the format blocks of media types from other filters and streams' display matrices,
# names in a destination's folder, the paths of files dropped on a window, the application's
# command line and the source files it probes to name a failure's cause, reg's command line,
# the memory figures the engine reads (/proc/meminfo, /proc/self/cgroup, the cgroups' files),
# BMP files read by the kit's image, the window layer's Windows command lines (WinExec) and
# file dialog filter texts, the texts the kit's dialogs and hyperlinks read from the registry
# (stored placements, browser command lines), the kit's archives of time codes, file facts and
# fonts, and the program's window texts with a blank that a language module carries.
set -euo pipefail
cd "$(dirname "$0")/.."
seeds_only=0
seconds=60
if [ "${1:-}" = "--seeds" ]; then seeds_only=1; elif [ $# -gt 0 ]; then seconds=$1; fi
out=build/fuzz
jobs=$(nproc)
# An input takes milliseconds: one that takes a minute hangs. VG_FUZZ_TIMEOUT sets another bound.
timeout=${VG_FUZZ_TIMEOUT:-60}
[[ $timeout =~ ^[1-9][0-9]*$ ]] || { echo "VG_FUZZ_TIMEOUT must be a whole number of seconds" >&2; exit 2; }

# The targets: target NAME SOURCE... [-- LIBRARY...]. Each source is compiled once for every
# target that links it; library ARCHIVE SOURCE... puts sources into an archive that targets link
# (the image library and the engine). includes holds the compile flags of all of them.
targets=()
declare -A target_sources target_libs
target() {
  local name=$1 sources=()
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do sources+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets+=("$name")
  target_sources[$name]="${sources[*]}"
  target_libs[$name]="$*"
}
libraries=()
declare -A library_sources
library() {
  libraries+=("$1")
  library_sources[$1]="${*:2}"
}
# VG_FUZZ_TARGETS names a file of such lines (and includes) that stands for the list below: the
# tools test's own small faulty targets.
if [ -n "${VG_FUZZ_TARGETS:-}" ]; then
  includes=
  # shellcheck source=/dev/null
  . "$VG_FUZZ_TARGETS"
else
# No two include folders hold a header of the same name.
includes=$(find imagelib engine platform/win platform/media filter -type d -printf '-I%p ')
includes+=" -Iapp -Iapp/kit -Iplatform/ui -Iplatform/ui/painting -Iplatform/ui/kernel -Iplatform/ui/resources"
includes+=" -Iplatform/ui/dialogs -Iplatform/reg $(pkg-config --cflags Qt6Widgets libavformat libavcodec libavutil)"
win=(platform/win/ModuleResources.cpp platform/win/ElfSection.cpp platform/win/Module.cpp)
painting=(platform/ui/painting/*.cpp)
read -ra ffmpeg <<<"$(pkg-config --libs libavformat libavcodec libavutil)"
read -ra qt <<<"$(pkg-config --libs Qt6Widgets)"
imagelib_sources=(imagelib/*.cpp imagelib/rgb/*.cpp imagelib/yuv/*.cpp)
engine_sources=(engine/*.cpp)
imagelib=$out/libimagelib.a
engine=$out/libengine.a
library "$imagelib" "${imagelib_sources[@]}"
library "$engine" "${engine_sources[@]}"

target ResourceScriptFuzz tests/platform/fuzz/ResourceScriptFuzz.cpp "${win[@]}" -- -ldl
target ElfSectionFuzz tests/platform/fuzz/ElfSectionFuzz.cpp platform/win/ElfSection.cpp
target PersistStreamFuzz tests/platform/fuzz/PersistStreamFuzz.cpp platform/media/CPersistStream.cpp \
  platform/media/CUnknown.cpp platform/win/MemoryStream.cpp
# The stabilization filter with everything it stands on (the property pages stand on the window
# layer, which the stream reader never reaches).
filter=()
for src in filter/*.cpp platform/win/*.cpp platform/media/*.cpp platform/media/runtime/ErrorText.cpp; do
  [[ $src =~ (BelvantisModule|Properties|PropertyPageText|DllEntry)\.cpp$ ]] || filter+=("$src")
done
target FilterStreamFuzz tests/filter/fuzz/FilterStreamFuzz.cpp "${filter[@]}" \
  -- "$engine" "$imagelib" -lsqlite3 -ltbb -ldl -lpthread
image_targets=(YuvRawFuzz Yuv422Fuzz AbekasFuzz PgmFuzz PpmFuzz)
for name in "${image_targets[@]}"; do
  target "$name" "tests/imagelib/fuzz/$name.cpp" -- "$imagelib" -ltbb -lpthread
done
target AviHeaderScanFuzz tests/platform/fuzz/AviHeaderScanFuzz.cpp platform/media/runtime/filters/AviHeaderScan.cpp
target MatroskaHeaderScanFuzz tests/platform/fuzz/MatroskaHeaderScanFuzz.cpp \
  platform/media/runtime/filters/MatroskaHeaderScan.cpp
target DvFrameFuzz tests/platform/fuzz/DvFrameFuzz.cpp platform/media/runtime/filters/DvFrame.cpp
target MediaTypeFuzz tests/platform/fuzz/MediaTypeFuzz.cpp platform/media/runtime/filters/FfmpegTypes.cpp \
  platform/media/runtime/filters/CodecParameters.cpp platform/media/CMediaType.cpp platform/win/SystemMessages.cpp \
  platform/media/runtime/FfmpegLog.cpp -- "${ffmpeg[@]}"
target TemporaryOutputFuzz tests/platform/fuzz/TemporaryOutputFuzz.cpp platform/media/runtime/filters/TemporaryOutput.cpp
# The application's command line: words of any bytes.
target CommandLineFuzz tests/app/fuzz/CommandLineFuzz.cpp app/CCommandLineInfoEx.cpp app/COptionCheck.cpp \
  app/kit/CQXFileInfo.cpp platform/ui/CArchive.cpp platform/ui/CFile.cpp
# A source file of any bytes, probed as the program does to name a failure's cause.
target SourceProbeFuzz tests/app/fuzz/SourceProbeFuzz.cpp app/CSourceProbe.cpp platform/media/runtime/FfmpegLog.cpp \
  platform/media/runtime/LocalMediaFile.cpp -- "${ffmpeg[@]}"
# reg's command line: keys, type names and numbers.
target RegCommandLineFuzz tests/platform/fuzz/RegCommandLineFuzz.cpp platform/reg/RegCommandLine.cpp
# The engine's reading of the memory figures: /proc/meminfo, /proc/self/cgroup and the cgroups' files.
target AvailableMemoryFuzz tests/engine/fuzz/AvailableMemoryFuzz.cpp engine/AvailableMemory.cpp
# A BMP file of any bytes read by the kit's image, drawn through the device context and written
# back.
target BmpReadFuzz tests/app/fuzz/BmpReadFuzz.cpp app/kit/CQXImage.cpp platform/ui/CFile.cpp \
  platform/ui/CArchive.cpp "${painting[@]}" "${win[@]}" -- "${qt[@]}" -ldl
# A bitmap resource's packed DIB of any bytes, turned into pixels through the device context.
target PackedDibFuzz tests/platform/fuzz/PackedDibFuzz.cpp platform/ui/resources/BitmapResource.cpp \
  "${painting[@]}" "${win[@]}" -- "${qt[@]}" -ldl
# Command lines split by the Windows rules (WinExec) and the file dialogs' filter texts.
target WindowsCommandLineFuzz tests/platform/fuzz/WindowsCommandLineFuzz.cpp platform/ui/dialogs/CommandLine.cpp
target FileFilterFuzz tests/platform/fuzz/FileFilterFuzz.cpp platform/ui/dialogs/FileFilter.cpp
# The kit's texts from the registry: a dialog's stored placement and the .htm browser command.
target KitStoredTextFuzz tests/app/fuzz/KitStoredTextFuzz.cpp app/kit/WindowPlacementText.cpp \
  app/kit/HyperLinkOpening.cpp platform/win/Registry.cpp platform/win/RegistryStore.cpp platform/win/MessageSink.cpp \
  -- -lsqlite3
# An archive of any bytes loaded as the kit's time code, file facts and font (whose text is
# measured through the device context).
target KitArchiveFuzz tests/app/fuzz/KitArchiveFuzz.cpp app/kit/CQXTimeCode.cpp app/kit/CQXFileInfo.cpp \
  app/kit/CQXFont.cpp platform/ui/CArchive.cpp platform/ui/CFile.cpp "${painting[@]}" "${win[@]}" -- "${qt[@]}" -ldl
# The program's window texts from a language module, with a blank filled in.
target ResourceTextFormatFuzz tests/app/fuzz/ResourceTextFormatFuzz.cpp app/ResourceTextFormat.cpp
# Paths of files dropped from another program, read back through the drop handle.
target DropFilesFuzz tests/platform/fuzz/DropFilesFuzz.cpp platform/ui/kernel/DropFiles.cpp
fi

failed=()
fail() {  # fail NAME WHY
  echo "FAILED: fuzz target $1 $2"
  [[ " ${failed[*]} " == *" $1 "* ]] || failed+=("$1")
}

# Every fuzz source under tests/ is built: one that no target above names becomes a target of its
# own, built from that source alone, and fails by its name when it needs more.
declare -A alone
listed=" ${target_sources[*]} "
while IFS= read -r src; do
  [[ $listed == *" $src "* ]] && continue
  name=$(basename "$src" .cpp)
  if [ -n "${target_sources[$name]+set}" ]; then
    fail "$name" "is not built from $src: it is in no target of the list in tools/fuzz.sh, and another source has its name"
    continue
  fi
  alone[$name]=$src
  target "$name" "$src"
done < <(find tests -name '*Fuzz.cpp' | sort)

# Every source once, in parallel, with one set of flags: the include folders of all targets
# and the toolkit's and FFmpeg's.
cxx=clang++
command -v ccache >/dev/null && cxx="ccache clang++"
# Undefined behaviour ends the run as an address error does: its report alone would pass.
FUZZ_COMPILE="$cxx -std=c++17 -g -O1 -fPIC -ffp-contract=off -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=all $includes"
FUZZ_OBJ=$out/obj
export FUZZ_COMPILE FUZZ_OBJ
rm -rf "$FUZZ_OBJ"
start=$SECONDS
# shellcheck disable=SC2068,SC2016
printf '%s\n' ${target_sources[@]} ${library_sources[@]} | sort -u |
  xargs -P "$jobs" -I{} sh -c 'mkdir -p "$FUZZ_OBJ/$(dirname "$1")" && $FUZZ_COMPILE -c "$1" -o "$FUZZ_OBJ/$1.o"' \
    _ {} || true
object() { echo "$FUZZ_OBJ/$1.o"; }
archive() {  # archive LIBRARY SOURCE...
  local lib=$1 objects=() src
  shift
  rm -f "$lib"
  for src in "$@"; do [ -f "$(object "$src")" ] && objects+=("$(object "$src")"); done
  [ ${#objects[@]} -eq $# ] && ar rcs "$lib" "${objects[@]}"
  return 0
}
for lib in "${libraries[@]}"; do
  # shellcheck disable=SC2086
  archive "$lib" ${library_sources[$lib]}
done

# Each target whose objects are all there is linked, in parallel.
links=()
for name in "${targets[@]}"; do
  rm -f "$out/$name"
  missing=()
  # shellcheck disable=SC2086
  for src in ${target_sources[$name]}; do [ -f "$(object "$src")" ] || missing+=("$src"); done
  for lib in ${target_libs[$name]}; do [[ $lib == *.a && ! -f $lib ]] && missing+=("$lib"); done
  if [ ${#missing[@]} -gt 0 ]; then
    fail "$name" "does not build: ${missing[*]} did not compile"
    continue
  fi
  objects=()
  # shellcheck disable=SC2086
  for src in ${target_sources[$name]}; do objects+=("$(object "$src")"); done
  links+=("clang++ -fsanitize=fuzzer,address,undefined ${objects[*]} ${target_libs[$name]} -o $out/$name")
done
printf '%s\n' "${links[@]}" | xargs -P "$jobs" -I{} sh -c '{}' || true
for name in "${targets[@]}"; do
  [ -f "$out/$name" ] || [[ " ${failed[*]} " == *" $name "* ]] && continue
  if [ -n "${alone[$name]:-}" ]; then
    fail "$name" "does not link: ${alone[$name]} is in no target of the list in tools/fuzz.sh, which built it alone (add it there with the sources it stands on)"
  else
    fail "$name" "does not link"
  fi
done
echo "== built the fuzz targets in $((SECONDS - start)) s =="

# Seeds: an input of every header and kind each target's reader takes, made by
# tools/fuzz_seeds.py (module files, scripts, BMP files of every header size and kind, archives,
# streams, pictures, media heads and types, texts). A seeds-only run takes them from a folder of
# their own, so that what earlier fuzzing added to a corpus does not slow it.
corpora=$out
[ $seeds_only -eq 1 ] && corpora=$out/seeds && rm -rf "$corpora"
for name in "${targets[@]}"; do mkdir -p "$corpora/$name.corpus"; done
python3 tools/fuzz_seeds.py "$corpora"
# Each target runs with a TMPDIR of its own (in memory where the system has such a folder), which
# must be empty again when it ends.
tmp_root=${TMPDIR:-/tmp}
[ -w /dev/shm ] && tmp_root=/dev/shm
# A report of a sanitizer or of libFuzzer (a timeout, a leak) fails the target whatever the exit
# status; its summary line says what it was.
reported() { grep -qE 'runtime error: |^==[0-9]+== ?ERROR: |^SUMMARY: ' "$1"; }
cause() {  # cause LOG STATUS
  local summary
  summary=$(grep -m 1 '^SUMMARY: ' "$1" | sed 's/^SUMMARY: //; s/ *$//' || true)
  if [ -n "$summary" ]; then echo "$summary"; else echo "exit status $2"; fi
}
export UBSAN_OPTIONS=print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}
for name in "${targets[@]}"; do
  [ -f "$out/$name" ] || continue
  if [ -z "$(ls -A "$corpora/$name.corpus")" ]; then
    fail "$name" "has no seeds (tools/fuzz_seeds.py makes none for it)"
    continue
  fi
  tmp=$(mktemp -d "$tmp_root/vg-fuzz-$name.XXXXXX")
  log=$out/$name.log
  status=0
  if [ $seeds_only -eq 1 ]; then
    # Each seed as an argument, so that the output names the one a failure comes from.
    TMPDIR=$tmp "$out/$name" -timeout="$timeout" -artifact_prefix="$out/$name-" "$corpora/$name.corpus"/* \
      >"$log" 2>&1 || status=$?
    if [ $status -ne 0 ] || reported "$log"; then
      cat "$log"
      last=$(grep -E '^(Running: |Executed )' "$log" | tail -n 1 || true)
      case $last in
        Running:*) where="on the seed ${last#Running: }" ;;
        Executed*) where="after its last seed, at exit" ;;
        *) where="before its first seed" ;;
      esac
      fail "$name" "failed $where: $(cause "$log" $status) (its output is above)"
    else
      echo "ok: fuzz target $name, $(find "$corpora/$name.corpus" -type f | wc -l) seeds"
    fi
  else
    echo "== $name ($seconds s) =="
    TMPDIR=$tmp "$out/$name" -max_total_time="$seconds" -timeout="$timeout" -max_len=65536 \
      -artifact_prefix="$out/$name-" "$corpora/$name.corpus" 2>&1 | tee "$log" || status=$?
    if [ $status -ne 0 ] || reported "$log"; then
      # libFuzzer keeps the input that failed and names it.
      input=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
      where="with no input kept"
      [ -z "$input" ] || where="on the input $input"
      fail "$name" "failed $where: $(cause "$log" $status) (its output is above)"
    fi
  fi
  left=$(find "$tmp" -mindepth 1 -printf '%P ')
  [ -z "$left" ] || fail "$name" "left files in its TMPDIR: $left"
  rm -rf "$tmp"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${#failed[@]} of ${#targets[@]} fuzz targets: ${failed[*]}"
  exit 1
fi
echo "All ${#targets[@]} fuzz targets built and ran."
