#!/usr/bin/env bash
# Installs the dependencies, checks the formatting, builds the sanitizer test
# build with clang (its pointer-overflow check sees a negative index that GCC's
# misses) and runs every test, builds the release build with its tests and
# benchmarks with GCC and warnings as errors, then runs the tests of the
# threaded layers once more under ThreadSanitizer.
# Every step runs, whatever failed before it; the exit status is that of the
# first that failed, and the end says which ones did.
set -uo pipefail
cd "$(dirname "$0")/.."
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when set, choose how
# many jobs build and test; else every core.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
status=0
failures=()
# Runs one step; a failure is written down and the next step runs anyway.
step() {
  "$@"
  local code=$?
  if [ "$code" -ne 0 ]; then
    [ "$status" -ne 0 ] || status=$code
    failures+=("$* (exit status $code)")
  fi
}
step bash scripts/setup-deps.sh
step bash scripts/check-format.sh
# The tests run in an environment of their own, as on a fresh machine: only
# PATH is kept, with a new, empty home and temp folder. What a developer's or
# CI's environment sets (a display and the graphics driver it leads Qt to, a
# runtime folder, sanitizer or Qt options, caches in the home folder) can then
# neither hide a fault that a new user meets nor cause one.
clean() {
  local home tmp code
  home=$(mktemp -d)
  tmp=$(mktemp -d)
  env -i PATH="$PATH" HOME="$home" TMPDIR="$tmp" "$@"
  code=$?
  rm -rf "$home" "$tmp"
  return "$code"
}
step cmake --preset test
step cmake --build --preset test -j "$build_jobs"
# Tests that need a real X server get one of the script's own, whatever
# display the caller has: the server picks a free display number itself, so
# two test runs on one machine never race for one.
if command -v Xvfb >/dev/null 2>&1; then
  step clean bash scripts/own-xvfb.sh 1280x1024x24 ctest --preset test -j "$test_jobs"
else
  step clean ctest --preset test -j "$test_jobs"
fi
# The build a lab installs, with the tests and benchmarks, without a warning.
step cmake --preset release-werror
step cmake --build --preset release-werror -j "$build_jobs"
# The tsan tree builds only the tests of platform, config, engine, libdev and
# the main runner's devices; they run headless.
step cmake --preset tsan
step cmake --build --preset tsan -j "$build_jobs"
step clean ctest --preset tsan -j "$test_jobs"
if [ "$status" -ne 0 ]; then
  echo "run-tests.sh: these steps failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
fi
exit "$status"
