#!/usr/bin/env bash
# Runs a runner on an X server of its own (Xvfb), kills the server under it
# at a given moment of its run, and prints what a lab would find afterwards.
#
#   bash display-gone.sh <runner> <script> <stimuli folder> <moment> [bare|openbox]
#
# <desktop> "bare" (the default) is the server alone, where a new window lands
# on top and keeps the keys; "openbox" puts that window manager on it first,
# as on a lab's PC, and the server's end takes the manager with it.
#
# <moment> is "instructions" (the run's instructions are up: no key is
# pressed, so the run stays there) or "trial" (keys are played until a test
# trial runs: a space, or for the web runner a click into its page then Tab and
# Return). With ZANDREL_GONE_ANSWER=<key>, that key answers the first trial
# and the server goes only once its line is in the response file and the
# second trial runs, so a line is there to be kept whole.
#
# Prints "exit <code>" (128 and the number of a signal that ended it),
# "ended_ms <ms>" from the server's kill to the runner's end on the monotonic
# clock (to 10 ms), "said_ms <ms>" from the kill to the log's last write (the
# line of why it ended) on the wall clock, with openbox "managed yes" when the window manager had made
# a window of the runner its active one before the kill ("managed no" when
# not), a "left <file>" line for each lock file and each empty response file
# left in the settings and response folders, a "cut <file>" line for each
# response file and log whose lines do not all end with CR LF, the last one
# included, then the runner's stderr, the response file and the log between
# marker lines. A runner still running ZANDREL_GONE_BOUND_S seconds (10 by
# default) after the kill is said ("exit none"), asked to stop, then killed.
set -uo pipefail

if [ $# -ne 4 ] && [ $# -ne 5 ]; then
  echo "usage: $0 <runner> <script> <stimuli folder> instructions|trial [bare|openbox]" >&2
  exit 2
fi
runner=$1 script=$2 stimuli=$3 moment=$4 desktop=${5:-bare}
case "$desktop" in
  bare) ;;
  openbox)
    if ! command -v openbox >/dev/null; then
      echo "display-gone.sh: openbox is not installed (scripts/setup-deps.sh installs it)" >&2
      exit 2
    fi
    ;;
  *)
    echo "display-gone.sh: the desktop is bare or openbox, not $desktop" >&2
    exit 2
    ;;
esac
bound=${ZANDREL_GONE_BOUND_S:-10}

work=$(mktemp -d)
server="" runner_pid="" wm="" watchdog=""
cleanup() {
  local pid
  for pid in "$watchdog" "$runner_pid" "$wm" "$server"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The monotonic clock (the time since boot) in ms, into $now_ms, read by the
# shell itself: a program started to read it would add its own start.
now_ms=0
read_clock() {
  local up
  read -r up _ </proc/uptime
  now_ms=$((10#${up/./} * 10))
}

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

if [ "$desktop" = openbox ]; then
  # Ready once openbox runs the command given to --startup: it does so after
  # it has taken the screen and the windows already there, just before its
  # event loop, which then manages each window mapped after it. The command
  # says so through a pipe; the wait for it is bounded.
  mkfifo "$work/wm-ready"
  exec 5<>"$work/wm-ready"
  # The pipe's name is expanded by the shell openbox starts, from its
  # environment: no quoting of a folder's name reaches its command line.
  # shellcheck disable=SC2016
  ZANDREL_GONE_WM_READY="$work/wm-ready" XDG_CONFIG_HOME="$work/wm-config" XDG_CACHE_HOME="$work/wm-cache" \
    openbox --sm-disable --startup 'sh -c "echo ready >\"$ZANDREL_GONE_WM_READY\""' >"$work/openbox.log" 2>&1 &
  wm=$!
  if ! read -t 30 -r -u 5 _; then
    echo "display-gone.sh: openbox did not take the screen within 30 s:" >&2
    cat "$work/openbox.log" >&2
    exit 1
  fi
  exec 5<&-
fi

# The runner's standard output goes to a file: a process it leaves behind (the
# web engine's) must not hold the caller's pipe open.
"$runner" "$script" >"$work/stdout" 2>"$work/stderr" &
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
# The keys are given to that window first: on a server without a window
# manager a click moves no focus. Who takes the keys is not what these runs
# are about (RunnerDesktop_test's strip test is).
press() {
  local win
  win=$(main_window)
  if [ -n "$win" ]; then
    xdotool mousemove --window "$win" 8 8 click 1 2>/dev/null || true
    xdotool windowfocus "$win" 2>/dev/null || true
  fi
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
if [ -z "$reached" ]; then
  # Where the keys went, for the one who reads why.
  focus=$(xdotool getwindowfocus 2>/dev/null || true)
  echo "moment not reached (X focus: window ${focus:-none} \"$(xdotool getwindowname "$focus" 2>/dev/null)\"" \
    "of pid $(xdotool getwindowpid "$focus" 2>/dev/null || echo none); runner $runner_pid," \
    "its largest window $(main_window))"
fi
# The screen of that moment is drawn and waits.
sleep 1
managed=""
if [ "$desktop" = openbox ]; then
  # The active window is the manager's word that it manages the window. A
  # manager on a busy machine may come to it late: it is looked for, up to
  # 20 s, not looked at once.
  managed=no
  deadline=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$runner_pid" 2>/dev/null; do
    active=$(xdotool getactivewindow getwindowpid 2>/dev/null || true)
    if [ "$active" = "$runner_pid" ]; then managed=yes && break; fi
    sleep 0.2
  done
fi

# The runner's end is waited for, not looked for: the watch below, asleep
# on a pipe nobody writes, stops it only if it has not ended by itself
# within the bound, and is woken as soon as it has.
mkfifo "$work/watch"
exec 6<>"$work/watch"
# The shell's note that the server it started was killed, which may come
# after any command here, is not wanted.
{
  read_clock
  killed_at=$now_ms
  killed_wall_us=${EPOCHREALTIME/[^0-9]/}
  kill -KILL "$server"
  (
    if ! read -t "$bound" -r -u 6 _; then
      : >"$work/late"
      kill -TERM "$runner_pid"
      read -t 5 -r -u 6 _ || kill -KILL "$runner_pid"
    fi
  ) >/dev/null 2>&1 &
  watchdog=$!
  status=0
  wait "$runner_pid" || status=$?
  read_clock
  ended_at=$now_ms
  echo ended >&6
  wait "$watchdog"
  watchdog="" runner_pid=""
  wait "$server"
} 2>/dev/null
server=""
if [ -e "$work/late" ]; then echo "exit none"; else echo "exit $status"; fi
echo "ended_ms $((ended_at - killed_at))"
# The log's last write is the runner's line of why it ended: its time, on
# the wall clock the kill was also read on, tells a late sight of the gone
# server from a slow end after it.
said_us=""
for file in "$TMPDIR"/zandrel-*/*.log; do
  [ -e "$file" ] && said_us=$(stat -c %.6Y "$file" 2>/dev/null) && said_us=${said_us/[^0-9]/}
done
[ -z "$said_us" ] || echo "said_ms $(((10#$said_us - 10#$killed_wall_us) / 1000))"
[ -z "$managed" ] || echo "managed $managed"

for file in "$XDG_CONFIG_HOME"/ORVIKdev/*.lock "$work"/responses/.*.lock; do
  [ -e "$file" ] && echo "left ${file#"$work"/}"
done
for file in "$work"/responses/*.rsp; do
  [ -e "$file" ] && [ ! -s "$file" ] && echo "left ${file#"$work"/} (empty)"
done
# Every line ends with CR LF, the last one too.
whole() {
  [ -s "$1" ] || return 0
  [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" = 0d0a ] && ! LC_ALL=C grep -aqv $'\r$' "$1"
}
for file in "$work"/responses/*.rsp "$TMPDIR"/zandrel-*/*.log; do
  [ -e "$file" ] && ! whole "$file" && echo "cut ${file#"$work"/}"
done
echo "---- stderr ----"
cat "$work/stderr"
echo "---- response file ----"
cat "$work"/responses/*.rsp 2>/dev/null
echo "---- log ----"
log_of
echo "---- end ----"
