#!/usr/bin/env bash
# Runs a runner on an X server of its own (Xvfb), kills the server under it
# at a given moment of its run, and prints what a lab would find afterwards.
#
#   bash display-gone.sh <runner> <script> <stimuli folder> <moment>
#
# <moment> is "instructions" (the run's instructions are up: no key is
# pressed, so the run stays there) or "trial" (keys are played until a test
# trial runs: a space, or for the web runner a click into its page then Tab and
# Return). With ZANDREL_GONE_ANSWER=<key>, that key answers the first trial
# and the server goes only once its line is in the response file and the
# second trial runs, so a line is there to be kept whole.
#
# Prints "exit <code>" (128 and the number of a signal that ended it),
# "ended_ms <ms>" from the server's end to the runner's, a "left <file>" line
# for each lock file and each empty response file left in the settings and
# response folders, then the runner's stderr, the response file and the log
# between marker lines. A runner still running 30 s after the server went
# is said ("exit none"), asked to stop, then killed.
set -uo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 <runner> <script> <stimuli folder> instructions|trial" >&2
  exit 2
fi
runner=$1 script=$2 stimuli=$3 moment=$4

work=$(mktemp -d)
server="" runner_pid=""
cleanup() {
  if [ -n "$runner_pid" ] && kill -0 "$runner_pid" 2>/dev/null; then kill -KILL "$runner_pid" 2>/dev/null || true; fi
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then kill -KILL "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME/ORVIKdev" "$TMPDIR" "$XDG_RUNTIME_DIR" "$work/responses"
chmod 700 "$XDG_CONFIG_HOME/ORVIKdev" "$TMPDIR" "$XDG_RUNTIME_DIR"
{
  printf '[Software\\ORVIKdev\\ZandrelPackage]\r\n'
  printf 'DirStimuli=sz:"%s"\r\n' "$stimuli"
  printf 'DirResponse=sz:"%s"\r\n' "$work/responses"
  printf 'SubjectCode=sz:"GONE01"\r\nSubjectGroup=sz:"1"\r\n'
  printf 'Keyboard=dword:0x00000001\r\nJoystick=dword:0x00000000\r\n'
  printf 'AuthoriseResponseOverwriting=dword:0x00000001\r\n'
} >"$XDG_CONFIG_HOME/ORVIKdev/registry.ini"
export ZANDREL_TEXT_VIEWER=true
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset QT_QPA_PLATFORM SDL_VIDEODRIVER

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/server.log" &
server=$!
number=""
read -r number <"$work/display"
if [ -z "$number" ]; then
  echo "display-gone.sh: the X server did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
export DISPLAY=":$number"

"$runner" "$script" 2>"$work/stderr" &
runner_pid=$!
log_of() { cat "$TMPDIR"/zandrel-*/*.log 2>/dev/null; }
run_log() { log_of | sed -n '/REGULAR EXPERIENCE/,$p'; }
trials() { run_log | LC_ALL=C grep -a -c 'TRIAL n.[0-9]*' || true; }
lines() { cat "$work"/responses/*.rsp 2>/dev/null | LC_ALL=C grep -a -c $'\r$' || true; }

# The largest window of the runner: the stimulus or page window.
main_window() {
  local best="" area=0 id
  for id in $(xdotool search --onlyvisible --pid "$runner_pid" 2>/dev/null); do
    WIDTH=0 HEIGHT=0
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')" || continue
    if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then best=$id area=$((WIDTH * HEIGHT)); fi
  done
  echo "$best"
}
press() {
  local win
  win=$(main_window)
  if [ -n "$win" ]; then xdotool mousemove --window "$win" 8 8 click 1 2>/dev/null || true; fi
  xdotool key "$@" 2>/dev/null || true
}
# The web runner's pages take Tab and Return; the main runner's instructions
# a space.
case "$(basename "$runner")" in
  MorvathExpe*) go_on=(Tab Return) ;;
  *) go_on=(space) ;;
esac

# Up to 100 s for the moment to come, counted on the clock: on a busy
# machine each look below (several xdotool calls) can take seconds, and a
# count of looks would keep a test past ctest's own limit.
reached=""
deadline=$((SECONDS + 100))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$runner_pid" 2>/dev/null || break
  if [ "$moment" = instructions ]; then
    # The instructions are shown just after the run's devices started.
    if [ -n "$(run_log)" ] && [ -n "$(main_window)" ]; then reached=1 && break; fi
  elif [ -z "${ZANDREL_GONE_ANSWER:-}" ]; then
    if [ "$(trials)" -ge 1 ]; then reached=1 && break; fi
    [ -z "$(run_log)" ] || press "${go_on[@]}"
  else
    if [ "$(lines)" -ge 1 ] && [ "$(trials)" -ge 2 ]; then reached=1 && break; fi
    if [ "$(trials)" -ge 1 ]; then
      [ "$(lines)" -ge 1 ] || press "$ZANDREL_GONE_ANSWER"
    elif [ -n "$(run_log)" ]; then
      press "${go_on[@]}"
    fi
  fi
  sleep 0.1
done
[ -n "$reached" ] || echo "moment not reached"
# The screen of that moment is drawn and waits.
sleep 1

kill -KILL "$server"
wait "$server" 2>/dev/null
server=""
gone=$(date +%s%N)
for _ in $(seq 300); do
  kill -0 "$runner_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$runner_pid" 2>/dev/null; then
  echo "exit none"
  kill -TERM "$runner_pid" 2>/dev/null
  sleep 5
  kill -KILL "$runner_pid" 2>/dev/null
  wait "$runner_pid" 2>/dev/null
else
  status=0
  wait "$runner_pid" || status=$?
  echo "exit $status"
fi
echo "ended_ms $((($(date +%s%N) - gone) / 1000000))"
runner_pid=""

for file in "$XDG_CONFIG_HOME"/ORVIKdev/*.lock "$work"/responses/.*.lock; do
  [ -e "$file" ] && echo "left ${file#"$work"/}"
done
for file in "$work"/responses/*.rsp; do
  [ -e "$file" ] && [ ! -s "$file" ] && echo "left ${file#"$work"/} (empty)"
done
echo "---- stderr ----"
cat "$work/stderr"
echo "---- response file ----"
cat "$work"/responses/*.rsp 2>/dev/null
echo "---- log ----"
log_of
echo "---- end ----"
