#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, which only this command's cookie lets in.
# The server picks a free display number itself (-displayfd) and tells it once it listens, so
# tests started side by side never meet on one display (xvfb-run -a chooses from the lock files
# in /tmp, which another server may not have written yet). A server that does not come up, or
# comes up without its socket file, is started again. The command's exit status is returned.
# The server does not reset when its last client goes (-noreset): one that does refuses the
# clients that come meanwhile, and a test's next program often connects just as its previous
# one has gone. --reset starts it as xvfb-run does, resetting.
# Usage: RunOnXvfb.sh [--reset] COMMAND [ARG...]   (screen 0 is 1280x1024x24)
set -u
reset=-noreset
if [ "${1:-}" = --reset ]; then
  reset=""
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: RunOnXvfb.sh [--reset] COMMAND [ARG...]" >&2
  exit 2
fi
for tool in Xvfb xauth mcookie; do
  command -v "$tool" >/dev/null || { echo "RunOnXvfb.sh: $tool is not installed" >&2; exit 1; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX") || exit 1
server=""
stop_server() {
  [ -n "$server" ] || return 0
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=""
}
trap 'stop_server; rm -rf "$dir"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

cookie=$(mcookie)
touch "$dir/server" "$dir/Xauthority"
# The server takes every cookie of its file, whatever display the entry names.
xauth -q -f "$dir/server" add :0 . "$cookie" || exit 1
number=""
for attempt in 1 2 3 4 5; do
  rm -f "$dir/display"
  mkfifo "$dir/display" || exit 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp $reset -auth "$dir/server" \
    3>"$dir/display" >"$dir/server.log" 2>&1 &
  server=$!
  # The number comes once the server listens; a server that fails closes the pipe unread. A
  # loaded machine may take long, so the bound is generous.
  read -r -t 120 number <"$dir/display" || number=""
  case "$number" in
    '' | *[!0-9]*) why="did not start" ;;
    *)
      # A server that ended on the same display number as this one started may have removed
      # this one's socket file as it went: a client that looks for the file finds no server,
      # and the server loses a client when it makes the file anew.
      [ -S "/tmp/.X11-unix/X$number" ] && break
      why="of display :$number has no socket file" ;;
  esac
  echo "RunOnXvfb.sh: the X server $why (attempt $attempt):" >&2
  cat "$dir/server.log" >&2
  stop_server
  number=""
done
[ -n "$number" ] || { echo "RunOnXvfb.sh: no X server could be started" >&2; exit 1; }
xauth -q -f "$dir/Xauthority" add ":$number" . "$cookie" || exit 1

DISPLAY=":$number" XAUTHORITY="$dir/Xauthority" "$@"
exit $?
