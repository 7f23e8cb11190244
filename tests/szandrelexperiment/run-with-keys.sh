#!/usr/bin/env bash
# Runs the runner on one script with real key presses on an X server of its own
# (Xvfb) and prints what a lab would look at afterwards.
#
#   bash run-with-keys.sh <runner> <script> <stimuli folder> <key>...
#
# Each <key> is "<ms>:<xdotool key name>": the answer to one trial of the run,
# in order, pressed that many milliseconds after the log names the trial. Any
# other moment gets a space now and then (instructions and phase prompts; a
# space is no answer key). Prints "exit <code>", then the response file and the
# log between marker lines.
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 <runner> <script> <stimuli folder> <ms>:<key>..." >&2
  exit 2
fi
if [ -z "${ZANDREL_KEYS_OWN_DISPLAY:-}" ]; then
  ZANDREL_KEYS_OWN_DISPLAY=1 exec env -u DISPLAY xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
runner=$1 script=$2 stimuli=$3
shift 3
keys=("$@")
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy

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
  printf 'SubjectCode=sz:"KEYS01"\r\nSubjectGroup=sz:"1"\r\n'
  printf 'Keyboard=dword:0x00000001\r\nJoystick=dword:0x00000000\r\n'
  printf 'AuthoriseResponseOverwriting=dword:0x00000001\r\n'
} > "$XDG_CONFIG_HOME/ORVIKdev/registry.ini"
export ZANDREL_TEXT_VIEWER=true

"$runner" "$script" &
runner_pid=$!
log="$TMPDIR/zandrel-$(id -u)/ZandrelExperiment.log"

press() { xdotool mousemove 300 300 key "$1" 2>/dev/null || true; }

seen=0
last_space=0
while kill -0 "$runner_pid" 2>/dev/null; do
  sleep 0.01
  rows=$(sed -n '/REGULAR EXPERIENCE/,$p' "$log" 2>/dev/null | LC_ALL=C grep -a -c 'TRIAL n.[0-9]*' || true)
  if [ "${rows:-0}" -gt "$seen" ]; then
    seen=$rows
    if [ "$seen" -le "${#keys[@]}" ]; then
      plan=${keys[$((seen - 1))]}
      sleep "$(awk -v ms="${plan%%:*}" 'BEGIN { printf "%.3f", ms / 1000 }')"
      press "${plan#*:}"
    fi
    continue
  fi
  now=$(date +%s%N)
  if [ $(( (now - last_space) / 1000000 )) -ge 700 ]; then
    press space
    last_space=$now
  fi
done
status=0
wait "$runner_pid" || status=$?
runner_pid=""

echo "exit $status"
echo "---- response file ----"
cat "$work"/responses/*.rsp 2>/dev/null
echo "---- log ----"
cat "$log" 2>/dev/null
echo "---- end ----"
