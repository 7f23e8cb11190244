#!/usr/bin/env bash
# Runs a command on an X server of its own, then stops the server:
#   own-xvfb.sh <width>x<height>x<depth> <command> [argument...]
# The server picks a free display itself and says which (-displayfd), so
# tests that start servers at the same moment never race for one number, as
# "xvfb-run -a" does when it guesses a free number from the lock files.
# The server never resets: by default an X server resets when its last client
# leaves, and closes every connection it has just accepted while it does, so a
# program connecting as another (xdotool playing a key) disconnects found its
# display refused, now and then, on a busy machine.
set -uo pipefail
screen=$1
shift
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/server.log" &
server=$!
number=""
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "own-xvfb.sh: the X server did not start:" >&2
  cat "$dir/server.log" >&2
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
