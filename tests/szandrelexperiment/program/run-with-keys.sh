#!/usr/bin/env bash
# Runs the runner on one script with real key presses on an X server of its own
# (Xvfb) and prints what a lab would look at afterwards.
#
#   bash run-with-keys.sh <runner> <script> <stimuli folder> <key>...
#
# Each <key> is "<ms>:<xdotool key name>": the answer to one trial of the run,
# in order, pressed that many milliseconds after the log names the trial; or
# "until:<xdotool key name>", pressed every 150 ms from then on until the
# trial's line is in the response file (a key waits on the runner, not on a
# guess of how long the page takes; a key outside a response window is no
# answer). For every trial of the run it prints "key <trial> <ms>" when its
# first key went after the trial was seen ("key <trial> none" when it pressed
# none), and "gap <trial> <ms>": how late this machine ran it. For a timed key
# that is how much later than planned the key went; for "until" keys the longest
# time between two of its own looks or keys, from the look before the trial was
# seen to the look that found the trial's line; for a trial it did not see
# running (it had ended, or a later one had begun, when the helper looked), the
# time between the two looks it fell between. Any
# other moment gets a space now and then (instructions and phase prompts; a
# space is no answer key), and a box of the runner is answered with Escape,
# which chooses nothing (see ZANDREL_KEYS_BOXES below). ZANDREL_KEYS_SUBJECT replaces the
# subject code; SDL_AUDIODRIVER is kept when set. Prints "exit <code>", then
# the runner's stderr, the response file and the log between marker lines.
#
# A runner still running after 120 s is ended: first what it is doing is
# written down (the window that has the X focus and where each of its threads
# waits), then it is asked to stop (SIGTERM) and, if it has not within 10 s,
# killed (SIGKILL). The output says so instead of the caller's own time limit
# cutting everything off.
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 <runner> <script> <stimuli folder> <ms>:<key>..." >&2
  exit 2
fi
if [ -z "${ZANDREL_KEYS_OWN_DISPLAY:-}" ]; then
  ZANDREL_KEYS_OWN_DISPLAY=1 exec bash "$(dirname "$0")/../../../scripts/own-xvfb.sh" 1024x768x24 bash "$0" "$@"
fi
runner=$1 script=$2 stimuli=$3
shift 3
keys=("$@")
# The runner draws on this server. Its strip and boxes too when
# ZANDREL_KEYS_BOXES is set (boxes are then answered); otherwise they stay
# where the caller's Qt platform puts them, and the keys reach the stimulus
# window alone.
unset SDL_VIDEODRIVER
if [ -n "${ZANDREL_KEYS_BOXES:-}" ]; then unset QT_QPA_PLATFORM; fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

work=$(mktemp -d)
runner_pid=""
cleanup() {
  if [ -n "$runner_pid" ] && kill -0 "$runner_pid" 2>/dev/null; then kill "$runner_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"
# A runtime folder of its own: a runner of another test is no running copy.
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME/ORVIKdev" "$TMPDIR" "$XDG_RUNTIME_DIR" "$work/responses"
chmod 700 "$XDG_CONFIG_HOME/ORVIKdev" "$TMPDIR" "$XDG_RUNTIME_DIR"
{
  printf '[Software\\ORVIKdev\\ZandrelPackage]\r\n'
  printf 'DirStimuli=sz:"%s"\r\n' "$stimuli"
  printf 'DirResponse=sz:"%s"\r\n' "$work/responses"
  printf 'SubjectCode=sz:"%s"\r\nSubjectGroup=sz:"1"\r\n' "${ZANDREL_KEYS_SUBJECT-KEYS01}"
  printf 'Keyboard=dword:0x00000001\r\nJoystick=dword:0x00000000\r\n'
  printf 'AuthoriseResponseOverwriting=dword:0x00000001\r\n'
} > "$XDG_CONFIG_HOME/ORVIKdev/registry.ini"
export ZANDREL_TEXT_VIEWER=true

"$runner" "$script" 2>"$work/stderr" &
runner_pid=$!
log="$TMPDIR/zandrel-$(id -u)/ZandrelExperiment.log"

# Keys that the X server refused are counted apart from those it took: a run
# that never got past a page says whether its keys were lost on the way.
presses=0 refused=0
press() {
  if xdotool mousemove 300 300 key "$1" 2>/dev/null; then
    presses=$((presses + 1))
  else
    refused=$((refused + 1))
    return 1
  fi
}

# A box of the runner: a window of it narrower than the screen's strip and
# stimulus window. Focused by hand, as no window manager does it here.
answer_box() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$runner_pid" 2>/dev/null); do
    WIDTH=0
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')" || continue
    if [ "${WIDTH:-0}" -gt 0 ] && [ "${WIDTH:-0}" -lt 900 ]; then
      xdotool windowfocus --sync "$id" key Escape 2>/dev/null || true
      return 0
    fi
  done
  return 1
}

ms_now() { echo $(($(date +%s%N) / 1000000)); }
responses() { cat "$work"/responses/*.rsp 2>/dev/null | LC_ALL=C grep -a -c $'\r$' || true; }
timing=()

# What a runner that seems stuck is doing, for the output: the window that has
# the X focus, and the state and kernel wait of each of its threads (with
# their stacks where the kernel shows them, and where each waits in the
# program when gdb is installed).
record_runner() {
  local focus task
  echo "---- runner still running after 120 s ----"
  focus=$(xdotool getwindowfocus 2>/dev/null)
  echo "X focus: window ${focus:-none} \"$(xdotool getwindowname "$focus" 2>/dev/null)\" of pid $(xdotool getwindowpid "$focus" 2>/dev/null || echo none) (runner pid $runner_pid)"
  echo "runner windows: $(xdotool search --onlyvisible --pid "$runner_pid" 2>/dev/null | tr '\n' ' ')"
  for task in /proc/"$runner_pid"/task/*; do
    [ -d "$task" ] || continue
    echo "thread ${task##*/} $(cat "$task/comm" 2>/dev/null):" \
      "$(grep -E '^State:' "$task/status" 2>/dev/null | tr -s '\t ' ' ')," \
      "waits in $(cat "$task/wchan" 2>/dev/null || echo '?')"
    sed 's/^/    /' "$task/stack" 2>/dev/null || true
  done
  if command -v gdb >/dev/null 2>&1; then
    timeout 60 gdb -batch -nx -p "$runner_pid" -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' || true
  fi
}

# Asks the runner to stop, then kills it if it has not within 10 s.
end_runner() {
  local waited=0
  kill -TERM "$runner_pid" 2>/dev/null || return 0
  while kill -0 "$runner_pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$runner_pid" 2>/dev/null; then
    kill -KILL "$runner_pid" 2>/dev/null || true
    timing+=("it did not stop within 10 s of SIGTERM and was killed")
  fi
}

seen=0
last_space=0
started=$(date +%s)
looked=$(ms_now)
# A runner that waits for ever (a box nobody answers) is ended, and the
# output says so: the caller sees the log instead of its own time limit.
gave_up=""
stuck=""
running() {
  [ -z "$gave_up" ] && kill -0 "$runner_pid" 2>/dev/null || return 1
  if [ $(($(date +%s) - started)) -ge 120 ]; then
    gave_up=1
    timing+=("ended after 120 s: $presses keys pressed, $refused refused")
    stuck=$(record_runner 2>&1)
    end_runner
    return 1
  fi
}
trials_begun() {
  sed -n '/REGULAR EXPERIENCE/,$p' "$log" 2>/dev/null | LC_ALL=C grep -a -c 'TRIAL n.[0-9]*' || true
}
# The trials that began since the last look but one, which ended or gave way to
# a later one before this look: the helper answered none of them, and was that
# late for each.
missed() {
  local upto=$1 since=$2 now
  now=$(ms_now)
  while [ "$seen" -lt "$upto" ]; do
    seen=$((seen + 1))
    if [ "$seen" -le "${#keys[@]}" ]; then timing+=("key $seen none" "gap $seen $((now - since))"); fi
  done
}
while running; do
  previous=$looked
  looked=$(ms_now)
  sleep 0.01
  rows=$(trials_begun)
  if [ "${rows:-0}" -gt "$seen" ]; then
    missed $((rows - 1)) "$previous"
    seen=$rows
    if [ "$seen" -le "${#keys[@]}" ]; then
      plan=${keys[$((seen - 1))]}
      begun=$(ms_now) last=$previous gap=0 first=""
      if [ "${plan%%:*}" = until ]; then
        # Until the trial's own line is written (one line per trial): a line
        # already there when the trial was seen means it ended unanswered
        # while the helper was away.
        while running; do
          now=$(ms_now)
          [ $((now - last)) -le "$gap" ] || gap=$((now - last))
          last=$now
          [ "$(responses)" -lt "$seen" ] || break
          if press "${plan#*:}"; then
            [ -n "$first" ] || first=$(($(ms_now) - begun))
          fi
          sleep 0.15
        done
      else
        sleep "$(awk -v ms="${plan%%:*}" 'BEGIN { printf "%.3f", ms / 1000 }')"
        press "${plan#*:}" && first=$(($(ms_now) - begun))
        gap=$(($(ms_now) - previous - ${plan%%:*}))
      fi
      timing+=("key $seen ${first:-none}" "gap $seen $gap")
    fi
    continue
  fi
  now=$(date +%s%N)
  if [ $(( (now - last_space) / 1000000 )) -ge 700 ]; then
    if [ -z "${ZANDREL_KEYS_BOXES:-}" ] || ! answer_box; then press space; fi
    last_space=$now
  fi
done
status=0
wait "$runner_pid" || status=$?
runner_pid=""
# Trials that began after the helper's last look: it was away for all of them.
[ -n "$gave_up" ] || missed "$(trials_begun)" "$looked"

echo "exit $status"
printf '%s\n' "${timing[@]}"
[ -z "$stuck" ] || printf '%s\n' "$stuck"
echo "---- stderr ----"
cat "$work/stderr"
echo "---- response file ----"
cat "$work"/responses/*.rsp 2>/dev/null
echo "---- log ----"
cat "$log" 2>/dev/null
echo "---- end ----"
