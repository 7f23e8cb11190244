#!/usr/bin/env bash
# Runs the web-page example experiment (examples/words) with a demo subject,
# answers its pages, then prints the response file.
#
#   bash examples/run-web-demo.sh <path of MorvathExpe>
#
# As examples/run-demo.sh does for the main runner: the settings go through
# the suite's settings store in a private folder that is removed afterwards;
# without a display the run happens under Xvfb. The subject uses the keyboard
# as a person without a mouse would: a click on an empty corner of the page
# window, then Tab to the link or the answer and Return or Space. Each string
# is answered (one answer is wrong on purpose), then its Next link is followed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
example="$here/words"
# shellcheck source=examples/demo-subject.sh
source "$here/demo-subject.sh"
demo_runner MorvathExpe "$@"
demo_display
# The pages are shown on the X server: the runner must draw there.
if [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then unset QT_QPA_PLATFORM; fi
demo_sound
demo_settings "$example/stimuli"

"$runner" "$example/words.ksc" &
runner_pid=$!
log="$TMPDIR/zandrel-$(id -u)/MorvathExperiment.log"
response="$work/responses/words_DEMO011.rsp"

fail() {
  echo "$1" >&2
  if [ -f "$log" ]; then
    echo "---- experiment log ----" >&2
    cat "$log" >&2
  fi
  exit 1
}

# The part of the log written by the run (not by the verification before it).
run_log() { sed -n '/REGULAR EXPERIENCE/,$p' "$log" 2>/dev/null || true; }

# Waits until the run's log holds at least $2 lines matching $1.
wait_log() {
  local tries=0
  while [ "$(run_log | LC_ALL=C grep -a -c -e "$1" || true)" -lt "$2" ]; do
    kill -0 "$runner_pid" 2>/dev/null || fail "The runner ended before its pages were answered."
    tries=$((tries + 1))
    [ $tries -lt 1200 ] || fail "The run did not come to: $1 ($2)"
    sleep 0.1
  done
}

# The page window: the runner's biggest window, taller than its strip (110
# pixels) and than a message box.
page_window() {
  local best="" best_area=0 w h id
  for id in $(xdotool search --onlyvisible --pid "$runner_pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')" || continue
    w=${WIDTH:-0} h=${HEIGHT:-0}
    [ "$h" -gt 300 ] || continue
    if [ $((w * h)) -gt "$best_area" ]; then best=$id best_area=$((w * h)); fi
  done
  echo "$best"
}

# A click on the page's empty top-left corner: the page takes the keys, and
# Tab starts again from the top of the page. Then the keys, one by one.
keys() {
  local win
  win=$(page_window)
  [ -n "$win" ] || return 0
  xdotool mousemove --window "$win" 8 8 click 1 2>/dev/null || true
  sleep 0.3
  for key in "$@"; do
    xdotool key "$key" 2>/dev/null || true
    sleep 0.2
  done
}

# How far the run has come: the phase prompts and the trials it has shown,
# and the lines of the response file (a test trial's line is written when its
# Next link is followed).
progress() {
  local shown lines
  shown=$(run_log | LC_ALL=C grep -a -c -e '^------- ' -e 'TRIAL n.[0-9]' || true)
  lines=$( (cat "$response" 2>/dev/null || true) | grep -c . || true)
  echo $((shown + lines))
}

# Waits up to 4 seconds for the run to come further than $1.
came_further() {
  local waited=0
  while [ $waited -lt 40 ]; do
    [ "$(progress)" -gt "$1" ] && return 0
    kill -0 "$runner_pid" 2>/dev/null || fail "The runner ended before its pages were answered."
    sleep 0.1
    waited=$((waited + 1))
  done
  return 1
}

# Plays the keys until the run comes further: a page that was still loading
# when the keys came misses them, and they come again.
until_further() {
  local before tries=0
  before=$(progress)
  until came_further "$before"; do
    tries=$((tries + 1))
    [ $tries -le 20 ] || fail "The page did not take the keys: $*"
    keys "$@"
  done
}

# The demo subject's answer to each string (its trial row): "yes" (the first
# radio, Space) for table, chien and maison, "no" (the arrow moves to the
# second radio and chooses it) for blorf, and "yes" for plude, wrong on
# purpose.
answer_key() {
  case "$1" in
    3) echo Right ;;
    *) echo space ;;
  esac
}

# A trial page: the answer and Send, then its Next link, the third stop of
# the page once the answer is taken. The answer again only when Next does
# not come (the page was still loading when it was given).
trial() {
  local row before tries=0
  row=$(run_log | LC_ALL=C grep -a -o 'TRIAL n.[0-9]*' | tail -n 1 | grep -o '[0-9]*$')
  before=$(progress)
  sleep 2
  keys Tab "$(answer_key "$row")" Tab Return
  until sleep 1 && keys Tab Tab Tab Return && came_further "$before"; do
    tries=$((tries + 1))
    [ $tries -le 12 ] || fail "Trial $row did not end."
    if [ $((tries % 3)) = 0 ]; then keys Tab "$(answer_key "$row")" Tab Return; fi
  done
}

# The instructions page: wait for the window, then its only link.
wait_log 'REGULAR EXPERIENCE' 1
tries=0
until [ -n "$(page_window)" ]; do
  tries=$((tries + 1))
  [ $tries -lt 600 ] || fail "No page window."
  sleep 0.1
done
until_further Tab Return
# The practice phase's prompt and its trial, then the test phase's prompt and
# its four trials; a prompt is a page with one link.
for count in 1 4; do
  until_further Tab Return
  for _ in $(seq 1 "$count"); do trial; done
done
# The final page: its link ends the program.
tries=0
while kill -0 "$runner_pid" 2>/dev/null; do
  tries=$((tries + 1))
  [ $tries -le 20 ] || fail "The runner did not end after the final page."
  sleep 1
  keys Tab Return
  sleep 2
done

status=0
wait "$runner_pid" || status=$?
runner_pid=""

if [ -f "$response" ]; then
  echo "The demo's answers are given by a script, two seconds or more after each page comes: its reaction times show the script's pace, they are no measurements."
  echo "---- response file $(basename "$response") ----"
  cat "$response"
else
  echo "No response file was written." >&2
  status=1
fi
exit "$status"
