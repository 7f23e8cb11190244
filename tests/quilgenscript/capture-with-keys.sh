#!/usr/bin/env bash
# Presses real keys (XTest, through xdotool) in the editor's key capture on an
# X server of its own (Xvfb) and prints the name the capture gave each key, one
# a line, after the line "---- names ----".
#
#   bash capture-with-keys.sh <test program> <xdotool key name>...
#
# The test program shows the capture itself when ZANDREL_CAPTURE_NAMES names
# the file for the names (KeyCaptureXvfb in KeyCaptureXvfb_test.cpp).
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <test program> <key>..." >&2
  exit 2
fi
if [ -z "${ZANDREL_CAPTURE_OWN_DISPLAY:-}" ]; then
  ZANDREL_CAPTURE_OWN_DISPLAY=1 exec bash "$(dirname "$0")/../../scripts/own-xvfb.sh" 1024x768x24 bash "$0" "$@"
fi
program=$1
shift

work=$(mktemp -d)
child=""
cleanup() {
  if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then kill "$child" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

ZANDREL_CAPTURE_NAMES="$work/names" ZANDREL_CAPTURE_KEYS=$# QT_QPA_PLATFORM=xcb \
  "$program" --gtest_filter='KeyCaptureXvfb.*' >"$work/program.log" 2>&1 &
child=$!

# The capture says when it is shown and has the keyboard.
for _ in $(seq 600); do
  [ -e "$work/names.ready" ] && break
  kill -0 "$child" 2>/dev/null || break
  sleep 0.05
done
if [ ! -e "$work/names.ready" ]; then
  echo "the capture never came up"
  cat "$work/program.log"
  exit 1
fi
window=$(xdotool search --name '^zandrel key capture$' | head -n 1)
[ -n "$window" ] && xdotool windowfocus --sync "$window"
for key in "$@"; do
  xdotool key "$key"
done
wait "$child"
code=$?
child=""
echo "exit $code"
if [ "$code" -ne 0 ]; then cat "$work/program.log"; fi
echo "---- names ----"
cat "$work/names" 2>/dev/null
