#!/usr/bin/env bash
# The program started with its window on a virtual X server: refused without the server's
# authorisation (one line, status 2), then with a source named on its command line, the main
# window shown whole on the screen, a snapshot of it for review, the options sheet taking a
# click on a page's radio button (which enables Apply) and closed with Escape, the tip of the
# play-control bar's Play button under the resting mouse (again when it comes back), then the
# sheet opened again with such a click: SIGTERM while it is open cancels it and closes the
# window cleanly (exit status 0, nothing on standard error that tells of a crash, the
# window's placement written back, the unconfirmed output mode not). Then a job started in the
# window (Ctrl+T): SIGTERM while it runs asks whether to exit, and a second SIGTERM while the
# question is open ends the program by it (exit status 143) without the job's temporary file,
# the older destination kept. Before that, runs started with Ctrl+T after a click on an empty
# part of the media pane (without a question, and with the compressor question answered with
# Enter and with a click on OK) are stopped with Ctrl+P, each leaving the older destination.
# Usage: StartWindowTest.sh VANTAGLIDE REGSVR REG FILTER_MODULE SNAPSHOT_DIR
# Exit status 77 (skipped) when Xvfb is not installed.
set -u
program=$1 regsvr=$2 reg=$3 module=$4 snapshots=$5

if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed (tools/setup_debian.sh installs it)"
  exit 77
fi
for tool in xauth xdotool xwd ffmpeg; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAILED: $tool is not installed (tools/setup_debian.sh installs it)"
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vgwindow.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VT_REGISTRY="$work/registry.sqlite3"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$regsvr" -s "$module" || { echo "FAILED: the filter module was not registered"; exit 1; }
ffmpeg -loglevel error -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 25 -c:v mpeg4 "$work/clip.avi" ||
  { echo "FAILED: no clip"; exit 1; }
mkdir -p "$snapshots"
# The job's own store: AVI through the favourite compressor, an existing destination replaced
# without a question.
mkdir -p "$work/job"
ffmpeg -loglevel error -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 3000 -c:v mpeg4 "$work/job/long.avi" ||
  { echo "FAILED: no long clip"; exit 1; }
(
  export VT_REGISTRY=$work/job/registry.sqlite3
  settings='HKCU\Software\Korvane\Vantaglide Application\Settings'
  "$regsvr" -s "$module" &&
    "$reg" add "$settings" /v "output mode" /t REG_DWORD /d 0 /f >/dev/null &&
    "$reg" add "$settings" /v "Compressor Mode" /t REG_DWORD /d 1 /f >/dev/null &&
    "$reg" add "$settings" /v overwrite /t REG_DWORD /d 1 /f >/dev/null &&
    "$reg" add 'HKCU\Software\Korvane\Vantaglide Application\Favorite' /v name /t REG_SZ /d "Motion JPEG" /f >/dev/null
) || { echo "FAILED: the job's store was not prepared"; exit 1; }
printf 'older' >"$work/job/long_vantal.avi"
# Two stores for runs stopped by Ctrl+P: one that writes through the favourite compressor without
# a question, one that asks for the compressor at each start; each with the long clip and an
# older destination beside it.
for keys in favorite ask; do
  mkdir -p "$work/$keys"
  ln "$work/job/long.avi" "$work/$keys/long.avi" 2>/dev/null || cp "$work/job/long.avi" "$work/$keys/long.avi"
  printf 'older' >"$work/$keys/long_vantal.avi"
  (
    export VT_REGISTRY=$work/$keys/registry.sqlite3
    settings='HKCU\Software\Korvane\Vantaglide Application\Settings'
    mode=1
    [ "$keys" = ask ] && mode=0
    "$regsvr" -s "$module" &&
      "$reg" add "$settings" /v "output mode" /t REG_DWORD /d 0 /f >/dev/null &&
      "$reg" add "$settings" /v "Compressor Mode" /t REG_DWORD /d "$mode" /f >/dev/null &&
      "$reg" add "$settings" /v overwrite /t REG_DWORD /d 1 /f >/dev/null &&
      "$reg" add 'HKCU\Software\Korvane\Vantaglide Application\Favorite' /v name /t REG_SZ /d "Motion JPEG" /f >/dev/null
  ) || { echo "FAILED: the store $keys was not prepared"; exit 1; }
done

# Inside the virtual server: start, wait for the window, capture it, stop.
cat >"$work/inside.sh" <<'EOF'
set -u
program=$1 work=$2
. "$3"
width=1280 height=1024
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# A server that refuses this user (no authorisation) is no display either: one line, status 2.
XAUTHORITY=/nonexistent "$program" >"$work/refused.txt" 2>&1
code=$?
if [ "$code" -ne 2 ] || [ "$(wc -l <"$work/refused.txt")" -ne 1 ] ||
   ! grep -q "^vantaglide: cannot open the window: the X display .* refused the connection" "$work/refused.txt"; then
  echo "FAILED: a refused X connection gave status $code and:"
  cat "$work/refused.txt"
  status=1
fi
"$program" -in "$work/clip.avi" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
# Polls (a slow machine under a sanitizer may take long), never a fixed wait.
window=""
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || { echo "FAILED: the program ended before its window was shown"; cat "$work/err.txt"; exit 1; }
  window=$(xdotool search --onlyvisible --pid "$pid" --name '^Vantaglide$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAILED: no main window was shown"; kill -KILL "$pid"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "main window $WIDTH x $HEIGHT at $X, $Y"
if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt $width ] || [ $((Y + HEIGHT)) -gt $height ]; then
  echo "FAILED: the window does not lie on the $width x $height screen"
  status=1
fi
# The panes paint after the window shows: the screen is captured until two captures agree.
previous=""
for _ in $(seq 1 600); do
  xwd -root -silent -out "$work/screen.xwd"
  current=$(md5sum <"$work/screen.xwd")
  [ "$current" = "$previous" ] && break
  previous=$current
  sleep 0.2
done
# The window's part of the screen (clipped to the screen should it reach beyond).
cx=$((X < 0 ? 0 : X)) cy=$((Y < 0 ? 0 : Y))
cw=$((X + WIDTH > width ? width - cx : X + WIDTH - cx)) ch=$((Y + HEIGHT > height ? height - cy : Y + HEIGHT - cy))
ffmpeg -loglevel error -y -i "$work/screen.xwd" -vf "crop=$cw:$ch:$cx:$cy" -frames:v 1 "$work/main-window.png" ||
  { echo "FAILED: the capture could not be converted"; status=1; }
# Dialog units in pixels, rounded as the program rounds them.
mul() { echo $((($1 * $2 + $3 / 2) / $3)); }
# The horizontal base unit the options sheet's measures gave (0 until then).
units_x=0
# The options sheet opened from the keyboard (Alt+S, O), a click on its first page's "AV&I Mode"
# radio button, and Apply enabled by it (its text turns dark); Escape closes the sheet again,
# unless the argument is "open" (the sheet is left open then).
check_options_sheet() {
  local how=${1:-escape}
  local count sheet="" opened="" before="" after=-1 bx=0 by=0 x y h end
  xdotool windowfocus --sync "$window" || { echo "FAILED: the main window took no focus"; return 1; }
  count=$(xdotool search --onlyvisible --pid "$pid" --name '.*' 2>/dev/null | wc -l)
  xdotool key alt+s
  for _ in $(seq 1 300); do
    [ "$(xdotool search --onlyvisible --pid "$pid" --name '.*' 2>/dev/null | wc -l)" -gt "$count" ] && opened=1 && break
    sleep 0.1
  done
  [ -n "$opened" ] || { echo "FAILED: Alt+S opened no Settings menu"; return 1; }
  xdotool key o
  for _ in $(seq 1 600); do
    sheet=$(xdotool search --onlyvisible --pid "$pid" --name '^Vantaglide DV$' 2>/dev/null | grep -vx "$window" | head -n 1)
    [ -n "$sheet" ] && break
    sleep 0.1
  done
  [ -n "$sheet" ] || { echo "FAILED: Settings, Options showed no options sheet"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$sheet" | sed 's/^/SHEET_/')"
  # Its measures in dialog units (margin 7, tab row 14, page border 2, buttons 50 x 14 and the
  # general page 250 x 232) give the base units: the width's exactly, the height's nearly.
  for x in $(seq 4 24); do
    [ $((2 * $(mul 7 "$x" 4) + 2 * $(mul 2 "$x" 4) + $(mul 250 "$x" 4))) -eq "$SHEET_WIDTH" ] && bx=$x && break
  done
  units_x=$bx
  for y in $(seq 8 48); do
    h=$((3 * $(mul 7 "$y" 8) + 2 * $(mul 14 "$y" 8) + 2 * $(mul 2 "$y" 8) + $(mul 232 "$y" 8)))
    [ $((h - SHEET_HEIGHT)) -le 4 ] && [ $((SHEET_HEIGHT - h)) -le 4 ] && by=$y && break
  done
  if [ "$bx" -gt 0 ] && [ "$by" -gt 0 ]; then
    # The dark pixels of the Apply button, the bottom-right one.
    local crop
    crop="$(mul 50 "$bx" 4):$(mul 14 "$by" 8):$((SHEET_WIDTH - $(mul 7 "$bx" 4) - $(mul 50 "$bx" 4)))"
    crop="$crop:$((SHEET_HEIGHT - $(mul 7 "$by" 8) - $(mul 14 "$by" 8)))"
    apply_dark() {
      xwd -id "$sheet" -silent -out "$work/sheet.xwd" 2>/dev/null &&
        ffmpeg -loglevel error -i "$work/sheet.xwd" -vf "crop=$crop,format=gray" -f rawvideo - |
        od -An -tu1 -v | tr -s ' ' '\n' | awk 'NF && $1 < 96 { n++ } END { print n + 0 }'
    }
    # Painted once two captures agree.
    end=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$end" ]; do
      after=$(apply_dark)
      [ -n "$after" ] && [ "$after" = "$before" ] && break
      before=$after
      sleep 0.2
    done
    x=$((SHEET_X + $(mul 7 "$bx" 4) + $(mul 2 "$bx" 4) + $(mul 18 "$bx" 4)))
    y=$((SHEET_Y + $(mul 7 "$by" 8) + $(mul 14 "$by" 8) + $(mul 2 "$by" 8) + $(mul 24 "$by" 8)))
    xdotool mousemove --sync "$x" "$y" click 1
    end=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$end" ]; do
      after=$(apply_dark)
      [ -n "$after" ] && [ "$after" -gt "${before:-0}" ] && break
      sleep 0.1
    done
    echo "options sheet: dark pixels of Apply $before before the click, $after after"
  else
    echo "FAILED: an options sheet of $SHEET_WIDTH x $SHEET_HEIGHT pixels has no dialog units"
  fi
  if [ "$how" = open ]; then
    [ -n "$after" ] && [ -n "$before" ] && [ "$after" -gt "$before" ] && return 0
    echo "FAILED: a click on a radio button of the options sheet left Apply disabled"
    return 1
  fi
  xdotool key Escape
  for _ in $(seq 1 600); do
    if ! xdotool search --onlyvisible --pid "$pid" --name '^Vantaglide DV$' 2>/dev/null | grep -qvx "$window"; then
      [ -n "$after" ] && [ -n "$before" ] && [ "$after" -gt "$before" ] && return 0
      echo "FAILED: a click on a radio button of the options sheet left Apply disabled"
      return 1
    fi
    sleep 0.1
  done
  echo "FAILED: Escape left the options sheet open"
  return 1
}
check_options_sheet || status=1
# The tip's window (none: empty): with no menu or dialog open, the one window of the program's
# class shown besides the main window.
shown_tip() {
  xdotool search --onlyvisible --pid "$pid" --classname '^vantaglide$' 2>/dev/null | grep -vx "$window" | head -n 1
}
# The mouse resting on the play-control bar's Play button shows its tip in a window below the
# mouse, and again when it comes back from the file pane (where the bar sees no mouse). The
# bar lies under the previews, right of the file pane's column (its template's 180 units and
# 30 pixels), 59 pixels above the window's bottom edge; Play is its first button, 24 pixels
# wide. A tip shows for a second: one missed is asked for again.
check_tip() {
  local px py ox oy tip shown=0 rest end TIP_X TIP_Y TIP_WIDTH
  [ "$units_x" -gt 0 ] || { echo "FAILED: no dialog units to find the play-control bar by"; return 1; }
  px=$((X + $(mul 180 "$units_x" 4) + 30 + 2 + 6 + 12)) py=$((Y + HEIGHT - 40 - 2 - 28 + 11))
  ox=$((X + 10)) oy=$((Y + HEIGHT / 2))
  end=$((SECONDS + 120))
  while [ "$shown" -lt 2 ] && [ "$SECONDS" -lt "$end" ]; do
    # Off the bar until no tip shows, then onto Play.
    xdotool mousemove --sync "$ox" "$oy"
    while [ -n "$(shown_tip)" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
    xdotool mousemove --sync "$px" "$py"
    tip="" rest=$((SECONDS + 10))
    while [ -z "$tip" ] && [ "$SECONDS" -lt "$rest" ]; do
      tip=$(shown_tip)
      [ -n "$tip" ] || sleep 0.05
    done
    [ -n "$tip" ] || continue
    TIP_X="" TIP_Y="" TIP_WIDTH=""
    eval "$(xdotool getwindowgeometry --shell "$tip" 2>/dev/null | sed 's/^/TIP_/')"
    [ -n "$TIP_X" ] && [ -n "$TIP_Y" ] && [ -n "$TIP_WIDTH" ] || continue  # gone meanwhile
    if [ "$TIP_Y" -le "$py" ] || [ $((TIP_Y - py)) -gt 64 ] || [ $((TIP_X - px)) -gt 32 ] ||
       [ $((px - TIP_X)) -gt 32 ] || [ "$TIP_WIDTH" -lt 40 ]; then
      echo "FAILED: a tip of $TIP_WIDTH pixels at $TIP_X, $TIP_Y for the mouse at $px, $py"
      return 1
    fi
    shown=$((shown + 1))
    echo "tip of Play: $TIP_WIDTH pixels wide at $TIP_X, $TIP_Y (mouse at $px, $py)"
  done
  # The mouse off the bar again puts the tip away.
  xdotool mousemove --sync "$ox" "$oy"
  end=$((SECONDS + 60))
  while [ -n "$(shown_tip)" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
  [ "$shown" -eq 2 ] && return 0
  if [ "$shown" -eq 0 ]; then
    echo "FAILED: no tip showed under the mouse resting on Play"
  else
    echo "FAILED: no tip showed again when the mouse came back onto Play"
  fi
  return 1
}
check_tip || status=1
# A stop signal while a modal dialog is open cancels the dialog and closes the window.
check_options_sheet open || status=1
kill -TERM "$pid"
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAILED: the program did not end after SIGTERM"
  kill -KILL "$pid"
fi
wait "$pid"
code=$?
[ "$code" -eq 0 ] || { echo "FAILED: exit status $code after SIGTERM"; status=1; }

# window_titled PID TITLE: a window of the program whose whole title matches the regular
# expression TITLE, once it is shown (polled, never a fixed wait); empty when none was shown
# within two minutes.
window_titled() {
  local shown=""
  for _ in $(seq 1 1200); do
    shown=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1)
    [ -n "$shown" ] && break
    sleep 0.1
  done
  echo "$shown"
}
# main_window PID: the program's main window once it is shown.
main_window() { window_titled "$1" '^Vantaglide$'; }
# ended PID: true once the process has ended, false when it still runs after a minute.
ended() {
  for _ in $(seq 1 600); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
# run_part FOLDER: the temporary file of a run writing long_vantal.avi there, once it appears;
# empty when none did within two minutes.
run_part() {
  local found=""
  for _ in $(seq 1 1200); do
    found=$(ls "$1" | grep '^long_vantal\.avi\..*\.part$')
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}
# Runs stopped from the keyboard: the clip of a store started in the window, its window given the
# focus and an empty part of its media pane clicked (left of the display boxes, halfway down),
# then Ctrl+T; the store "ask" brings the compressor question, answered the first time with M
# (Motion JPEG) and Enter, the second time with a click on OK. Each run is stopped with Ctrl+P
# once it writes: the title says it stopped, no temporary file stays and the older destination
# is kept. The program then ends with SIGTERM (status 0). (xdotool's search matches any of its
# conditions unless told --all.)
check_stop_by_key() {
  local store=$1 dir=$work/$1 kpid kwindow="" code runs=1 run
  local K_X K_Y K_WIDTH K_HEIGHT
  [ "$units_x" -gt 0 ] || { echo "FAILED: no dialog units to find the media pane by"; return 1; }
  VT_REGISTRY=$dir/registry.sqlite3 "$program" -in "$dir/long.avi" >"$dir/out.txt" 2>"$dir/err.txt" &
  kpid=$!
  kwindow=$(main_window "$kpid")
  [ -n "$kwindow" ] || { window_not_shown "$kpid" "the $store window" "$dir/out.txt" "$dir/err.txt"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$kwindow" | sed 's/^/K_/')"
  xdotool windowfocus --sync "$kwindow" || { echo "FAILED: the $store window took no focus"; kill -KILL "$kpid"; return 1; }
  xdotool mousemove --sync $((K_X + $(mul 180 "$units_x" 4) + 30 + 5)) $((K_Y + K_HEIGHT / 2)) click 1
  [ "$store" = ask ] && runs=2
  for run in $(seq 1 "$runs"); do
    local part="" dialog="" stopped="" progress="" DIALOG_X DIALOG_Y DIALOG_WIDTH DIALOG_HEIGHT dx=0 x dy
    xdotool key ctrl+t
    if [ "$store" = ask ]; then
      for _ in $(seq 1 600); do
        dialog=$(xdotool search --all --onlyvisible --pid "$kpid" --name '^Compressor Settings$' 2>/dev/null | head -n 1)
        [ -n "$dialog" ] && break
        sleep 0.1
      done
      [ -n "$dialog" ] || { echo "FAILED: Ctrl+T asked for no compressor"; kill -KILL "$kpid"; return 1; }
      # The window system gives the new dialog the focus.
      xdotool windowfocus --sync "$dialog"
      if [ "$run" -eq 1 ]; then
        xdotool key m Return
      else
        # OK's middle, from the dialog's measures (230 x 128 dialog units, OK at 60, 104, 50 x 16).
        eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/DIALOG_/')"
        for x in $(seq 4 24); do
          [ "$(mul 230 "$x" 4)" -eq "$DIALOG_WIDTH" ] && dx=$x && break
        done
        [ "$dx" -gt 0 ] || { echo "FAILED: a compressor dialog $DIALOG_WIDTH pixels wide has no dialog units"; kill -KILL "$kpid"; return 1; }
        dy=$((DIALOG_HEIGHT * 8 / 128))
        xdotool mousemove --sync $((DIALOG_X + $(mul 85 "$dx" 4))) $((DIALOG_Y + $(mul 112 "$dy" 8))) click 1
      fi
      for _ in $(seq 1 600); do
        xdotool search --all --onlyvisible --pid "$kpid" --name '^Compressor Settings$' >/dev/null 2>&1 || break
        sleep 0.1
      done
      # And back to the main window once it has gone.
      xdotool windowfocus --sync "$kwindow"
    fi
    part=$(run_part "$dir")
    [ -n "$part" ] || { echo "FAILED: the $store run $run did not start"; kill -KILL "$kpid"; return 1; }
    # The title shows the run's progress before the stop, so that a "Stopped:" title seen after
    # it is this run's, not the one before.
    progress=$(window_titled "$kpid" '^[0-9.]+% Completed of long\.avi - Vantaglide$')
    [ -n "$progress" ] || { echo "FAILED: the title showed no progress of the $store run $run"; kill -KILL "$kpid"; return 1; }
    xdotool key ctrl+p
    stopped=$(window_titled "$kpid" '^Stopped: long\.avi - Vantaglide$')
    if [ -z "$stopped" ]; then
      echo "FAILED: Ctrl+P did not stop the $store run $run"
      kill -KILL "$kpid"
      return 1
    fi
    part=$(ls "$dir" | grep '\.part$')
    [ -z "$part" ] || { echo "FAILED: the stopped $store run $run left $part"; kill -KILL "$kpid"; return 1; }
    [ "$(head -c 16 "$dir/long_vantal.avi")" = older ] ||
      { echo "FAILED: the stopped $store run $run replaced the older destination"; kill -KILL "$kpid"; return 1; }
    echo "the $store window: run $run started by Ctrl+T, stopped by Ctrl+P, the older destination kept"
  done
  kill -TERM "$kpid"
  ended "$kpid" || { echo "FAILED: the $store window did not end after SIGTERM"; kill -KILL "$kpid"; }
  wait "$kpid"
  code=$?
  [ "$code" -eq 0 ] || { echo "FAILED: the $store window ended with status $code"; cat "$dir/err.txt"; return 1; }
  if grep -Eq 'Segmentation|Aborted|AddressSanitizer|LeakSanitizer|runtime error|terminate called|core dumped' "$dir/err.txt"; then
    echo "FAILED: crash output of the $store window:"
    cat "$dir/err.txt"
    return 1
  fi
}
check_stop_by_key favorite || status=1
check_stop_by_key ask || status=1

# A job running in the window, and two SIGTERMs.
check_second_signal() {
  local job=$work/job jpid jwindow="" count opened="" part="" code
  VT_REGISTRY=$job/registry.sqlite3 "$program" -in "$job/long.avi" >"$job/out.txt" 2>"$job/err.txt" &
  jpid=$!
  jwindow=$(main_window "$jpid")
  [ -n "$jwindow" ] || { echo "FAILED: the job's window was not shown"; kill -KILL "$jpid"; return 1; }
  xdotool windowfocus --sync "$jwindow" || { echo "FAILED: the job's window took no focus"; kill -KILL "$jpid"; return 1; }
  xdotool key ctrl+t
  part=$(run_part "$job")
  [ -n "$part" ] || { echo "FAILED: Ctrl+T started no job"; kill -KILL "$jpid"; return 1; }
  count=$(xdotool search --onlyvisible --pid "$jpid" --name '.*' 2>/dev/null | wc -l)
  kill -TERM "$jpid"
  for _ in $(seq 1 600); do
    [ "$(xdotool search --onlyvisible --pid "$jpid" --name '.*' 2>/dev/null | wc -l)" -gt "$count" ] && opened=1 && break
    sleep 0.1
  done
  [ -n "$opened" ] || { echo "FAILED: SIGTERM while the job ran asked nothing"; kill -KILL "$jpid"; return 1; }
  kill -TERM "$jpid"
  ended "$jpid" || { echo "FAILED: a second SIGTERM did not end the program"; kill -KILL "$jpid"; }
  wait "$jpid"
  code=$?
  echo "the job's window: $part while the job ran; exit status $code after the second SIGTERM"
  [ "$code" -eq 143 ] || { echo "FAILED: exit status $code after the second SIGTERM"; return 1; }
  part=$(ls "$job" | grep '\.part$')
  [ -z "$part" ] || { echo "FAILED: the second SIGTERM left $part"; return 1; }
  [ "$(head -c 16 "$job/long_vantal.avi")" = older ] || { echo "FAILED: the older destination was replaced"; return 1; }
}
check_second_signal || status=1
exit "${status:-0}"
EOF
# A server of its own, on a display number no other test takes.
bash "$(dirname "$0")/../RunOnXvfb.sh" bash "$work/inside.sh" "$program" "$work" "$(dirname "$0")/WindowNotShown.sh"
status=$?
cp "$work/main-window.png" "$snapshots/main-window.png" 2>/dev/null && echo "snapshot: $snapshots/main-window.png"
if grep -Eq 'Segmentation|Aborted|AddressSanitizer|LeakSanitizer|runtime error|terminate called|core dumped' "$work/err.txt"; then
  echo "FAILED: crash output:"
  status=1
fi
if [ -s "$work/err.txt" ]; then
  echo "standard error of the program:"
  cat "$work/err.txt"
fi
# The window's placement was written when it closed.
"$reg" query 'HKCU\Software\Korvane\Vantaglide Application\Settings' /v winpos >/dev/null ||
  { echo "FAILED: the window's placement was not written back"; status=1; }
# The AVI mode (0) clicked in the sheets was never confirmed: the output mode stayed 1.
mode=$("$reg" query 'HKCU\Software\Korvane\Vantaglide Application\Settings' /v 'output mode' 2>&1)
echo "$mode" | grep -Eq 'output mode +REG_DWORD +0x1$' ||
  { echo "FAILED: the output mode was stored as: $mode"; status=1; }
[ "$status" -eq 0 ] && echo "passed"
exit "$status"
