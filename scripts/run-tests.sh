#!/usr/bin/env bash
# Installs the dependencies, builds the sanitizer test build and runs every test,
# then runs the tests of the threaded layers once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when set, choose how
# many jobs build and test; else every core.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
status=0
cmake --preset test
cmake --build --preset test -j "$build_jobs"
# Tests that need a real X server run under Xvfb when it is installed.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset test -j "$test_jobs" || status=$?
else
  ctest --preset test -j "$test_jobs" || status=$?
fi
# The tsan tree builds only the tests of platform, config, engine, libdev and
# the runner; they run headless.
cmake --preset tsan
cmake --build --preset tsan -j "$build_jobs"
ctest --preset tsan -j "$test_jobs" || status=$?
exit "$status"
