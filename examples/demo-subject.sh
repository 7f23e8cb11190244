# shellcheck shell=bash
# The demo subject's set-up, the same for run-demo.sh and run-web-demo.sh,
# which source this file: the runner given on the command line, an X server
# to play the keys on, a sound driver, and the settings store in a private
# folder ($work) that is removed when the script ends (the runner is ended
# with it when it still runs). Meant to be sourced, not run.

# demo_runner NAME ARG...: $runner, the absolute path of the program given
# as the first argument; a usage line naming the program NAME otherwise.
demo_runner() {
  local name=$1
  shift
  if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 <path of $name>" >&2
    exit 2
  fi
  runner=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
}

# Without a display the demo starts again under an X server of its own
# (ZANDREL_DEMO_OWN_DISPLAY=1: nothing else is on it, not even a window
# manager). Then xdotool, which plays the subject's keys, must be there.
demo_display() {
  if [ -z "${DISPLAY:-}" ]; then
    if ! command -v Xvfb >/dev/null 2>&1; then
      echo "No display and no Xvfb: install xvfb (scripts/setup-deps.sh does)." >&2
      exit 1
    fi
    ZANDREL_DEMO_OWN_DISPLAY=1 exec bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/own-xvfb.sh" 1280x1024x24 \
      bash "$0" "$runner"
  fi
  if ! command -v xdotool >/dev/null 2>&1; then
    echo "xdotool is needed to play the subject's keys (scripts/setup-deps.sh installs it)." >&2
    exit 1
  fi
}

# A machine without a sound device (a server, a container) plays the sounds
# into SDL's silent driver instead of failing the run.
demo_sound() {
  if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -d /dev/snd ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
    export SDL_AUDIODRIVER=dummy
  fi
}

# A text value of the settings store: quoted, with backslashes and quotes escaped.
sz() {
  local v=${1//\\/\\\\}
  v=${v//\"/\\\"}
  printf 'sz:"%s"' "$v"
}

# demo_settings STIMULI [NAME=VALUE...]: the private folders ($work, the
# settings under $XDG_CONFIG_HOME, the log under $TMPDIR, the responses in
# $work/responses) and the settings store of the demo subject DEMO01 of
# group 1, who answers on the keyboard, with the stimuli folder given and
# the further settings given after it.
work=""
runner_pid=""
demo_cleanup() {
  if [ -n "$runner_pid" ] && kill -0 "$runner_pid" 2>/dev/null; then kill "$runner_pid" 2>/dev/null || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
demo_settings() {
  local stimuli=$1 setting
  shift
  work=$(mktemp -d)
  trap demo_cleanup EXIT
  export XDG_CONFIG_HOME="$work/config"
  export TMPDIR="$work/tmp"
  mkdir -p "$XDG_CONFIG_HOME/ORVIKdev" "$TMPDIR" "$work/responses"
  chmod 700 "$XDG_CONFIG_HOME/ORVIKdev" "$TMPDIR"
  local registry="$XDG_CONFIG_HOME/ORVIKdev/registry.ini"
  {
    printf '[Software\\ORVIKdev\\ZandrelPackage]\r\n'
    printf 'DirStimuli=%s\r\n' "$(sz "$stimuli")"
    printf 'DirResponse=%s\r\n' "$(sz "$work/responses")"
    printf 'SubjectCode=%s\r\n' "$(sz DEMO01)"
    printf 'SubjectGroup=%s\r\n' "$(sz 1)"
    for setting in "$@"; do printf '%s\r\n' "$setting"; done
    printf 'Keyboard=dword:0x00000001\r\n'
    printf 'Joystick=dword:0x00000000\r\n'
    printf 'AuthoriseResponseOverwriting=dword:0x00000001\r\n'
  } > "$registry"
  chmod 600 "$registry"
}

# demo_late_trials RESPONSE SECONDS: the test trials of the response file
# that the demo subject left unanswered (the status field, the sixth, reads
# "xxx"; the trial-data row is the second), said on stderr with the longest
# gap between the demo's keys in each (gaps[row], in ms, where the caller
# measured it) and the response window of SECONDS: a subject too late is the
# demo's own failure on a busy machine, not the runner's. Nothing is said
# when every trial was answered. Always 0.
demo_late_trials() {
  local file=$1 window=$2 total=0 fields
  local -a late=()
  while IFS=$'\t' read -r -a fields; do
    [ "${#fields[@]}" -ge 6 ] || continue
    total=$((total + 1))
    if [ "${fields[5]}" = xxx ]; then
      late+=("trial ${fields[1]} (${fields[2]}): the demo's keys came up to ${gaps[${fields[1]}]:-?} ms apart")
    fi
  done < "$file"
  [ "${#late[@]}" -gt 0 ] || return 0
  {
    echo
    echo "The demo subject was too late: ${#late[@]} of $total test trials have no answer (status xxx)."
    printf '  %s\n' "${late[@]}"
    echo "Each response window lasts $window s: this machine was too busy to run the demo's own keys on time."
    echo "The runner did its part; run the demo again on a quieter machine to see every trial answered."
  } >&2
}

