#!/usr/bin/env bash
# Installs the dependencies, builds the release build and prints the runner's
# timing and throughput figures under three conditions: the machine as it is
# ("idle"), every core kept busy by loops this script starts and stops itself
# ("loaded"), and loaded again with the programs stripped of real-time rights,
# as an ordinary user runs them ("loaded, no real-time"). Each condition has
# the timing figures with SDL's dummy drivers (keys through SDL's event queue)
# and under X (keys through the X server), the end-to-end pass (the real runner
# program watched from outside: screen pixel and XTest keys) and the script
# figures; at the end, the load linearity of scripts of 10,000 and 20,000
# trials. Every timing row is taken in several runs. The end-to-end pass
# gives 200 answers to each of its four kinds of stimulus
# (ZANDREL_BENCH_E2E_TRIALS changes it); the web-page runner runs every page
# kind of web_page_bench with its own trial counts (300 for the page path and
# the five first kinds, 100 for each later one; ZANDREL_BENCH_WEB_PAGES sets
# one count for all) with the scene graph the runner chooses, about an hour
# a condition, and its page path and reaction times again with Qt's OpenGL
# one. The web-page runner's loaded conditions are its bench's own busy
# loops, one per core and two per core (a lab's PC where something else
# runs), each beside the idle figures; of the loaded passes of this script,
# the one without real-time rights runs it too, and each its OpenGL pass. A program whose row misses its target does not stop
# the script; the script exits with 1 at the end if any did.
#
#   bash scripts/run-bench.sh
#   ZANDREL_BENCH_SAMPLES=200 ZANDREL_BENCH_RUNS=3 bash scripts/run-bench.sh   # a quicker look
#   ZANDREL_BENCH_BINARY=<folder of the built programs> bash scripts/run-bench.sh
#
# See docs/timing.md for how to read the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${ZANDREL_BENCH_BINARY:-}"
if [ -z "$bin" ]; then
  bash scripts/setup-deps.sh
  cmake --preset release
  cmake --build --preset release -j "$(nproc)" --target runner_timing_bench runner_e2e_bench script_load_bench web_page_bench \
    SZandrelExperiment MorvathExpe
  bin=build/release/bin
fi
# An older form named the timing program itself.
if [ -f "$bin" ]; then bin=$(dirname "$bin"); fi
samples="${ZANDREL_BENCH_SAMPLES:-300}"
runs="${ZANDREL_BENCH_RUNS:-5}"
trials="${ZANDREL_BENCH_E2E_TRIALS:-200}"
pages=()
if [ -n "${ZANDREL_BENCH_WEB_PAGES:-}" ]; then pages=(--pages "$ZANDREL_BENCH_WEB_PAGES"); fi
missed=0
cores="$(nproc)"

loaders=()
# The folder where the virtual X server of the end-to-end pass keeps its
# screen as a file, which the probe reads without asking the server.
screens=""
stop_load() {
  for pid in "${loaders[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${loaders[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  loaders=()
}
cleanup() {
  stop_load
  if [ -n "$screens" ]; then rm -rf "$screens"; fi
}
trap cleanup EXIT

start_load() {
  for _ in $(seq "$cores"); do
    (while :; do :; done) &
    loaders+=("$!")
  done
}

# A prefix that runs a program without the right to real-time scheduling or a
# raised priority: no such limit, and as root the capability dropped.
ordinary=()
set_ordinary() {
  ordinary=(prlimit --rtprio=0:0 --nice=0:0)
  if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    ordinary+=(setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice)
  fi
}

# The X server of the passes: x runs a program on one, xe on one that keeps
# its screen in a file, whose name screen passes to the probes; all empty
# with a display of the caller's.
x=()
xe=()
screen=()
x_servers() {
  x=()
  xe=()
  screen=()
  if [ -z "${DISPLAY:-}" ]; then
    if ! command -v xvfb-run >/dev/null 2>&1; then
      echo "(no X display and no xvfb-run: the X and end-to-end passes are left out)"
      return
    fi
    x=(xvfb-run -a -s "-screen 0 1280x1024x24")
    # In memory where the machine has it: a screen file on a disk makes the
    # server's copies wait on the disk, and the reaction times look short.
    if [ -z "$screens" ]; then
      screens=$(mktemp -d -p /dev/shm zandrel-screen.XXXXXX 2>/dev/null) || screens=$(mktemp -d)
    fi
    xe=(xvfb-run -a -s "-screen 0 1280x1024x24 -fbdir $screens")
    screen=(--screen-file "$screens/Xvfb_screen0")
  fi
}

# The web-page runner's bench: "$1" busy loops of its own beside it (0: none).
web_pass() {
  local busy="$1" label="idle"
  if [ "$busy" != 0 ]; then label="beside $busy busy loops"; fi
  x_servers
  SDL_AUDIODRIVER=dummy "${xe[@]}" "$bin/web_page_bench" --runner "$bin/MorvathExpe" "${pages[@]}" --busy "$busy" \
    --label "$label (load $(cut -d' ' -f1 /proc/loadavg) at its start)" "${screen[@]}" || missed=1
}

# One pass of every figure under the given label; "$@" prefixes the programs.
measure() {
  local label="$1"
  shift
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" "$bin/runner_timing_bench" --samples "$samples" --runs "$runs" \
    --label "$label, dummy video"
  x_servers
  if [ -z "${DISPLAY:-}" ] && [ ${#x[@]} = 0 ]; then
    "$@" "$bin/runner_timing_bench" --script --runs "$runs" --label "$label"
    return
  fi
  SDL_AUDIODRIVER=dummy "${x[@]}" "$@" "$bin/runner_timing_bench" --samples "$samples" --runs "$runs" \
    --label "$label, X"
  SDL_AUDIODRIVER=dummy "${xe[@]}" "$@" "$bin/runner_e2e_bench" --runner "$bin/SZandrelExperiment" \
    --trials "$trials" --label "$label (load $(cut -d' ' -f1 /proc/loadavg) at its start)" "${screen[@]}" || missed=1
  # Without real-time rights (a prefix given), the web-page runner too.
  if [ $# -gt 0 ]; then
    SDL_AUDIODRIVER=dummy "${xe[@]}" "$@" "$bin/web_page_bench" --runner "$bin/MorvathExpe" "${pages[@]}" \
      --label "$label (load $(cut -d' ' -f1 /proc/loadavg) at its start)" "${screen[@]}" || missed=1
  fi
  # The page path and reaction times with the scene graph a lab can choose in
  # place of the runner's choice: Qt's OpenGL one, which on a software
  # rasteriser is the slower.
  QT_QUICK_BACKEND=rhi SDL_AUDIODRIVER=dummy "${xe[@]}" "$@" "$bin/web_page_bench" --runner "$bin/MorvathExpe" \
    --kinds path,rt "${pages[@]}" \
    --label "$label, OpenGL scene graph (load $(cut -d' ' -f1 /proc/loadavg) at its start)" "${screen[@]}" || true
  "$@" "$bin/runner_timing_bench" --script --runs "$runs" --label "$label"
}

echo "Runner timing benchmark: $samples samples per figure and run, $runs runs, $cores cores, $(uname -sr)"
measure "idle"
# The web-page runner idle, beside one busy loop per core, and beside two
# per core: its page path is judged at the last.
if [ -n "${DISPLAY:-}" ] || command -v xvfb-run >/dev/null 2>&1; then
  for busy in 0 "$cores" "$((2 * cores))"; do
    web_pass "$busy"
  done
fi
start_load
measure "all $cores cores loaded"
set_ordinary
measure "all $cores cores loaded, no real-time rights" "${ordinary[@]}"
stop_load
echo
"$bin/script_load_bench" || missed=1
if [ "$missed" != 0 ]; then
  echo "a benchmark row missed its target (NO above)"
  exit 1
fi
