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

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <path of SZandrelExperiment>" >&2
  exit 2
fi
runner=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
example="$here/animals"

if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "No display and no xvfb-run: install xvfb (scripts/setup-deps.sh does)." >&2
    exit 1
  fi
  ZANDREL_DEMO_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$runner"
fi
# The keys are played on the X server: the runner must draw there too.
if [ "${SDL_VIDEODRIVER:-}" = dummy ]; then unset SDL_VIDEODRIVER; fi
if ! command -v xdotool >/dev/null 2>&1; then
  echo "xdotool is needed to play the subject's keys (scripts/setup-deps.sh installs it)." >&2
  exit 1
fi

# A machine without a sound device (a server, a container) plays the sounds
# into SDL's silent driver instead of failing the run.
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -d /dev/snd ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
  export SDL_AUDIODRIVER=dummy
fi

work=$(mktemp -d)
runner_pid=""
cleanup() {
  if [ -n "$runner_pid" ] && kill -0 "$runner_pid" 2>/dev/null; then kill "$runner_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME/ORVIKdev" "$TMPDIR" "$work/responses"
chmod 700 "$XDG_CONFIG_HOME/ORVIKdev" "$TMPDIR"

# A text value of the settings store: quoted, with backslashes and quotes escaped.
sz() {
  local v=${1//\\/\\\\}
  v=${v//\"/\\\"}
  printf 'sz:"%s"' "$v"
}
registry="$XDG_CONFIG_HOME/ORVIKdev/registry.ini"
{
  printf '[Software\\ORVIKdev\\ZandrelPackage]\r\n'
  printf 'DirStimuli=%s\r\n' "$(sz "$example/stimuli")"
  printf 'DirResponse=%s\r\n' "$(sz "$work/responses")"
  printf 'SubjectCode=%s\r\n' "$(sz DEMO01)"
  printf 'SubjectGroup=%s\r\n' "$(sz 1)"
  printf 'FirstName=%s\r\n' "$(sz Demo)"
  printf 'LastName=%s\r\n' "$(sz Subject)"
  printf 'SubjectInfo=%s\r\n' "$(sz "example run")"
  printf 'Keyboard=dword:0x00000001\r\n'
  printf 'Joystick=dword:0x00000000\r\n'
  printf 'AuthoriseResponseOverwriting=dword:0x00000001\r\n'
} > "$registry"
chmod 600 "$registry"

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

seen=0
last_space=0
while kill -0 "$runner_pid" 2>/dev/null; do
  sleep 0.1
  # Trials of the run (not of the verification before it), as the log names them.
  rows=$(sed -n '/REGULAR EXPERIENCE/,$p' "$log" 2>/dev/null | LC_ALL=C grep -a -o 'TRIAL n.[0-9]*' | grep -o '[0-9]*$' || true)
  count=$(printf '%s\n' "$rows" | grep -c . || true)
  if [ "$count" -gt "$seen" ]; then
    seen=$count
    row=$(printf '%s\n' "$rows" | tail -n 1)
    # The picture, the sound and the word take 1.2 s before the window opens.
    sleep 1.6
    press "$(answer_for "$row")"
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

response="$work/responses/animals_DEMO011.rsp"
if [ -f "$response" ]; then
  echo "---- response file $(basename "$response") ----"
  cat "$response"
else
  echo "No response file was written." >&2
  status=1
fi
exit "$status"
