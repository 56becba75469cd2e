#!/usr/bin/env bash
# The window opened on an X server of the program's own, started as xvfb-run starts one: such a
# server resets when its last client goes and drops the connections that come meanwhile, and
# the program is its only client until the window shows. Each of 20 starts, each on a fresh
# server, makes the toolkit's connection (its X event thread runs) without a refusal, shows the
# main window, and ends with status 0 on SIGTERM. Nothing else connects to the server before
# the toolkit has.
# Usage: OnlyClientWindowTest.sh VANTAGLIDE
# Exit status 77 (skipped) when Xvfb is not installed.
set -u
program=$1

if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed (tools/setup_debian.sh installs it)"
  exit 77
fi
command -v xdotool >/dev/null || { echo "FAILED: xdotool is not installed (tools/setup_debian.sh installs it)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vgonlyclient.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VT_REGISTRY="$work/registry.sqlite3"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

cat >"$work/inside.sh" <<'INSIDE'
set -u
program=$1 work=$2 start=$3
. "$4"
export QT_QPA_PLATFORM=xcb
# connected PID: true once the toolkit of the program holds its X connection (its event
# thread runs), false once the program has ended; polled for two minutes at most.
connected() {
  for _ in $(seq 1 2400); do
    grep -qx QXcbEventQueue /proc/"$1"/task/*/comm 2>/dev/null && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
"$program" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
connected "$pid" || { window_not_shown "$pid" "the window of start $start" "$work/err.txt"; exit 1; }
window=""
for _ in $(seq 1 1200); do
  window=$(xdotool search --onlyvisible --pid "$pid" --name '^Vantaglide$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { window_not_shown "$pid" "the window of start $start" "$work/err.txt"; exit 1; }
kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || { echo "FAILED: start $start ended with status $code after SIGTERM"; cat "$work/err.txt"; exit 1; }
INSIDE

for start in $(seq 1 20); do
  bash "$(dirname "$0")/../RunOnXvfb.sh" --reset bash "$work/inside.sh" "$program" "$work" "$start" \
    "$(dirname "$0")/WindowNotShown.sh" || exit 1
done
echo "passed: 20 starts each showed the window"
