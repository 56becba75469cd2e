#!/usr/bin/env bash
# RunOnXvfb.sh with a server that comes up without its socket file (as when another server that
# ended on the same display number removed it): that server is stopped and another started, and
# the command runs on a display whose socket file is there.
# Usage: RunOnXvfbTest.sh
# Exit status 77 (skipped) when Xvfb is not installed.
set -u
real=$(command -v Xvfb) || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vgrunxvfb.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# A display number without a socket file, which the stand-in's first server reports.
lost=""
for n in $(seq 900 999); do
  [ -e "/tmp/.X11-unix/X$n" ] || { lost=$n; break; }
done
[ -n "$lost" ] || { echo "FAILED: no display number without a socket file"; exit 1; }
# The stand-in: its first server tells that number and listens nowhere; the later ones are real.
cat >"$work/bin/Xvfb" <<EOF
#!/usr/bin/env bash
if mkdir "$work/first" 2>/dev/null; then
  echo $lost >&3
  exec sleep 600
fi
exec "$real" "\$@"
EOF
chmod +x "$work/bin/Xvfb"

PATH="$work/bin:$PATH" bash "$(dirname "$0")/RunOnXvfb.sh" \
  bash -c 'echo "$DISPLAY"; [ -S "/tmp/.X11-unix/X${DISPLAY#:}" ]' >"$work/out.txt" 2>"$work/err.txt"
code=$?
status=0
if [ "$code" -ne 0 ] || [ "$(cat "$work/out.txt")" = ":$lost" ]; then
  echo "FAILED: the command ran on $(cat "$work/out.txt") with status $code"
  status=1
fi
grep -q "the X server of display :$lost has no socket file (attempt 1)" "$work/err.txt" ||
  { echo "FAILED: the lost socket file was not told"; status=1; }
cat "$work/err.txt"
[ "$status" -eq 0 ] && echo "passed"
exit "$status"
