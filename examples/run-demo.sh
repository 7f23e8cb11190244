#!/usr/bin/env bash
# Runs the example experiment (examples/animals) with a demo subject, plays the
# subject's keys, then prints the response file.
#
#   bash examples/run-demo.sh <path of SZandrelExperiment>
#
# The settings go through the suite's settings store as the configuration
# program writes them, in a private folder that is removed afterwards. Without
# a display the run happens under Xvfb. The subject's keys are real key presses
# (xdotool): any key at the instructions and phase prompts, and per trial the
# answer key (one answer is wrong on purpose, to show the negative feedback).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
example="$here/animals"
# shellcheck source=examples/demo-subject.sh
source "$here/demo-subject.sh"
demo_runner SZandrelExperiment "$@"
demo_display
# The keys are played on the X server: the runner must draw there too.
if [ "${SDL_VIDEODRIVER:-}" = dummy ]; then unset SDL_VIDEODRIVER; fi
demo_sound
demo_settings "$example/stimuli" "FirstName=$(sz Demo)" "LastName=$(sz Subject)" "SubjectInfo=$(sz "example run")"

# When the run fails, its log is shown on the terminal.
viewer="$work/show-log"
printf '#!/bin/sh\necho "---- experiment log ----" >&2\ncat "$1" >&2\n' > "$viewer"
chmod 700 "$viewer"
export ZANDREL_TEXT_VIEWER="$viewer"

"$runner" "$example/animals.spt" &
runner_pid=$!
log="$TMPDIR/zandrel-$(id -u)/ZandrelExperiment.log"
response="$work/responses/animals_DEMO011.rsp"
# The log's bytes are Windows-1252 ("n°" is one byte): matched byte by byte.
LC_ALL=C

# The answer the demo subject gives to each trial row.
answer_for() {
  case "$1" in
    1 | 3 | 5) echo f ;;   # animals
    4) echo j ;;           # an object
    2) echo f ;;           # an object answered wrong on purpose
    *) echo space ;;
  esac
}

# The runner's biggest window: the stimulus view.
stimulus_window() {
  local best="" best_area=0 w h id
  for id in $(xdotool search --onlyvisible --pid "$runner_pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')" || continue
    w=${WIDTH:-0} h=${HEIGHT:-0}
    if [ $((w * h)) -gt "$best_area" ]; then best=$id best_area=$((w * h)); fi
  done
  echo "$best"
}

press() {
  if [ "${ZANDREL_DEMO_OWN_DISPLAY:-}" = 1 ]; then
    # A server of our own without a window manager: the keys go to the
    # window under the pointer.
    xdotool mousemove 300 300 key "$1" 2>/dev/null || true
    return
  fi
  # On the user's display a key is sent only while the runner has the focus,
  # so that nothing is typed into another program.
  local tries=0 win
  while [ $tries -lt 10 ]; do
    if [ "$(xdotool getwindowfocus getwindowpid 2>/dev/null || true)" = "$runner_pid" ]; then
      xdotool key "$1" 2>/dev/null || true
      return
    fi
    win=$(stimulus_window)
    if [ -n "$win" ]; then xdotool windowactivate "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null || true; fi
    nap 0.1
    tries=$((tries + 1))
  done
}

# Between two keys the demo only reads files and waits, with bash's own
# means: on a busy machine every program started costs time (seconds under
# a heavy load), and the keys must keep within the 3-second response window.
now_ms=0
clock() {
  now_ms=${EPOCHREALTIME//[.,]/}
  now_ms=$((now_ms / 1000))
}
exec {pause}<> <(:)
nap() { read -r -t "$1" -u "$pause" || true; }

# Lines of the response file so far, in response_count.
response_count=0
count_responses() {
  local -a lines=()
  if [ -f "$response" ]; then mapfile -t lines < "$response"; fi
  response_count=${#lines[@]}
}

# The log as the runner writes it, followed line by line from where it was
# last read: the trials of the run (not of the verification before it) in
# trials and row (the last one's trial-data row), and marks, which counts
# trials and phases (a training trial writes no line: the next mark ends it).
log_fd="" partial="" regular=0 trials=0 row="" marks=0
follow_log() {
  local line
  if [ -z "$log_fd" ]; then
    [ -r "$log" ] || return 0
    exec {log_fd}< "$log"
  fi
  while :; do
    if ! IFS= read -r -u "$log_fd" line; then
      partial+=$line # a line still being written
      return 0
    fi
    line=$partial$line partial=""
    if [ "$regular" = 0 ]; then
      if [[ $line == *"REGULAR EXPERIENCE"* ]]; then regular=1; fi
      continue
    fi
    if [[ $line =~ TRIAL\ n.([0-9]+) ]]; then
      trials=$((trials + 1)) row=${BASH_REMATCH[1]} marks=$((marks + 1))
    elif [[ $line == "------- "* ]]; then
      marks=$((marks + 1))
    fi
  done
}

# The longest the demo went between two of its looks or keys, per trial row
# (in gaps, which demo_late_trials reads), from the look before it saw the
# trial to its last key: how late a busy machine ran it. With
# ZANDREL_DEMO_TIMING set, printed as "gap <row> <ms>" (the tests read it).
gaps=()
timing=()

seen=0
last_space=0
clock
looked=$now_ms
while kill -0 "$runner_pid" 2>/dev/null; do
  previous=$looked
  clock
  looked=$now_ms
  nap 0.1
  follow_log
  if [ "$trials" -gt "$seen" ]; then
    seen=$trials
    # The answer is pressed until the trial's line is in the response file
    # (a training trial has none: until the log names what comes next): a
    # key before the response window opens, or after the answer was taken,
    # is no answer, so the subject is as quick as the machine lets the
    # window come, however busy it is.
    count_responses
    written=$response_count before=$marks last=$previous gap=0
    while kill -0 "$runner_pid" 2>/dev/null; do
      count_responses
      follow_log
      if [ "$response_count" -gt "$written" ] || [ "$marks" -gt "$before" ]; then break; fi
      press "$(answer_for "$row")"
      clock
      [ $((now_ms - last)) -le "$gap" ] || gap=$((now_ms - last))
      last=$now_ms
      nap 0.15
    done
    timing+=("gap $row $gap")
    gaps[row]=$gap
    continue
  fi
  # Any key for the instructions and the phase prompts; a space is not an
  # answer key, so it is never taken inside a trial.
  clock
  if [ $((now_ms - last_space)) -ge 700 ]; then
    press space
    last_space=$now_ms
  fi
done
status=0
wait "$runner_pid" || status=$?
runner_pid=""

if [ -n "${ZANDREL_DEMO_TIMING:-}" ]; then printf '%s\n' "${timing[@]}"; fi
if [ -f "$response" ]; then
  # Its presses come in a loop from before each response window opens: a
  # reader must not take its times for a subject's.
  echo "The demo's keys are pressed by a script, from before each answer window opens: its reaction times only show where a press landed, they are no measurements."
  echo "---- response file $(basename "$response") ----"
  cat "$response"
  # A test trial left unanswered means the demo's keys came too late, not
  # that the runner failed: said, not shown as if all went well.
  demo_late_trials "$response" 3
else
  echo "No response file was written." >&2
  status=1
fi
exit "$status"
