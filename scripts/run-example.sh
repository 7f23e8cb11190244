#!/usr/bin/env bash
# Installs the dependencies, builds the release build and runs the example
# experiment with a demo subject.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake --preset release
cmake --build --preset release -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
runner=build/release/bin/SZandrelExperiment
if [ ! -x "$runner" ]; then
  echo "The experiment runner is not built yet; the libraries built and this is all there is to run." >&2
  exit 0
fi
exec bash examples/run-demo.sh "$runner"
