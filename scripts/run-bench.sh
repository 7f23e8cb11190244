#!/usr/bin/env bash
# Installs the dependencies, builds the release build and prints the runner's
# timing and throughput figures: first on an idle machine, then with every core
# kept busy by loops this script starts and stops itself. Each condition is
# measured with SDL's dummy drivers (keys through SDL's event queue) and, when
# an X display or Xvfb is there, again under X (keys through the X server).
#
#   bash scripts/run-bench.sh            # 1,000 samples per figure
#   ZANDREL_BENCH_SAMPLES=200 bash scripts/run-bench.sh
#   ZANDREL_BENCH_BINARY=<path> bash scripts/run-bench.sh   # an existing build
#
# See docs/timing.md for how to read the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${ZANDREL_BENCH_BINARY:-}"
if [ -z "$bench" ]; then
  bash scripts/setup-deps.sh
  cmake --preset release
  cmake --build --preset release -j "$(nproc)" --target runner_timing_bench
  bench=build/release/bin/runner_timing_bench
fi
samples="${ZANDREL_BENCH_SAMPLES:-1000}"
cores="$(nproc)"

loaders=()
stop_load() {
  for pid in "${loaders[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${loaders[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  loaders=()
}
trap stop_load EXIT

start_load() {
  for _ in $(seq "$cores"); do
    (while :; do :; done) &
    loaders+=("$!")
  done
}

# One pass of every figure under the given label.
measure() {
  local label="$1"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bench" --samples "$samples" --label "$label, dummy video"
  if [ -n "${DISPLAY:-}" ]; then
    SDL_AUDIODRIVER=dummy "$bench" --samples "$samples" --label "$label, X display $DISPLAY"
  elif command -v xvfb-run >/dev/null 2>&1; then
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$bench" --samples "$samples" --label "$label, Xvfb"
  fi
  "$bench" --script --label "$label"
}

echo "Runner timing benchmark: $samples samples per figure, $cores cores, $(uname -sr)"
measure "idle"
start_load
measure "all $cores cores loaded"
stop_load
