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
    sleep 0.1
    tries=$((tries + 1))
  done
}

# Lines of the response file so far.
response_lines() {
  local n
  n=$(LC_ALL=C grep -a -c $'\r$' "$work/responses/animals_DEMO011.rsp" 2>/dev/null || true)
  echo "${n:-0}"
}

# Trials and phases of the run the log has named so far.
log_marks() {
  local n
  n=$(sed -n '/REGULAR EXPERIENCE/,$p' "$log" 2>/dev/null | LC_ALL=C grep -a -c -e 'TRIAL n.[0-9]' -e '^------- ' || true)
  echo "${n:-0}"
}

ms_now() { echo $(($(date +%s%N) / 1000000)); }
# With ZANDREL_DEMO_TIMING set, "gap <trial> <ms>" for each trial: the longest
# this script went between two of its looks or keys, from the look before it
# saw the trial to its last key (how late a busy machine ran it; the tests
# read it).
timing=()

seen=0
last_space=0
looked=$(ms_now)
while kill -0 "$runner_pid" 2>/dev/null; do
  previous=$looked
  looked=$(ms_now)
  sleep 0.1
  # Trials of the run (not of the verification before it), as the log names them.
  rows=$(sed -n '/REGULAR EXPERIENCE/,$p' "$log" 2>/dev/null | LC_ALL=C grep -a -o 'TRIAL n.[0-9]*' | grep -o '[0-9]*$' || true)
  count=$(printf '%s\n' "$rows" | grep -c . || true)
  if [ "$count" -gt "$seen" ]; then
    seen=$count
    row=$(printf '%s\n' "$rows" | tail -n 1)
    # The answer is pressed until the trial's line is in the response file
    # (a training trial has none: until the log names what comes next): a
    # key before the response window opens, or after the answer was taken,
    # is no answer, so the subject is as quick as the machine lets the
    # window come, however busy it is.
    lines=$(response_lines) marks=$(log_marks) last=$previous gap=0
    while kill -0 "$runner_pid" 2>/dev/null && [ "$(response_lines)" -le "$lines" ] && [ "$(log_marks)" -le "$marks" ]; do
      press "$(answer_for "$row")"
      now=$(ms_now)
      [ $((now - last)) -le "$gap" ] || gap=$((now - last))
      last=$now
      sleep 0.15
    done
    timing+=("gap $row $gap")
    continue
  fi
  # Any key for the instructions and the phase prompts; a space is not an
  # answer key, so it is never taken inside a trial.
  now=$(date +%s%N)
  if [ $(( (now - last_space) / 1000000 )) -ge 700 ]; then
    press space
    last_space=$now
  fi
done
status=0
wait "$runner_pid" || status=$?
runner_pid=""

if [ -n "${ZANDREL_DEMO_TIMING:-}" ]; then printf '%s\n' "${timing[@]}"; fi
response="$work/responses/animals_DEMO011.rsp"
if [ -f "$response" ]; then
  echo "---- response file $(basename "$response") ----"
  cat "$response"
else
  echo "No response file was written." >&2
  status=1
fi
exit "$status"
