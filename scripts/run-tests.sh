#!/usr/bin/env bash
# Installs the dependencies, checks the formatting, builds the sanitizer test
# build and runs every test, builds the release build with warnings as errors,
# then runs the tests of the threaded layers once more under ThreadSanitizer.
# Every step runs; the exit status is that of the first that failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when set, choose how
# many jobs build and test; else every core.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
status=0
# Keeps the first failure's status.
failed() { [ "$status" -ne 0 ] || status=$1; }
bash scripts/check-format.sh || failed $?
cmake --preset test
cmake --build --preset test -j "$build_jobs"
# Tests that need a real X server run under Xvfb when it is installed.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset test -j "$test_jobs" || failed $?
else
  ctest --preset test -j "$test_jobs" || failed $?
fi
# The build a lab installs, without a warning (no tests: it builds the
# programs and the benchmarks).
cmake --preset release-werror
cmake --build --preset release-werror -j "$build_jobs" || failed $?
# The tsan tree builds only the tests of platform, config, engine, libdev and
# the main runner's devices; they run headless.
cmake --preset tsan
cmake --build --preset tsan -j "$build_jobs"
ctest --preset tsan -j "$test_jobs" || failed $?
exit "$status"
