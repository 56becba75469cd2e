# Sourced by the window tests that start the program on an X server.
# window_not_shown PID WHAT [FILE...]: says why the program's window did not show (the program
# still runs, and is killed, or it ended, with its status and the files it wrote).
window_not_shown() {
  local pid=$1 what=$2
  shift 2
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAILED: $what was not shown"
    kill -KILL "$pid"
  else
    wait "$pid"
    echo "FAILED: $what ended with status $? before its window was shown:"
    cat "$@"
  fi
}
