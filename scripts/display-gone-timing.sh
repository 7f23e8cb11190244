#!/usr/bin/env bash
# How long each runner takes to end when its display goes away, and what it
# leaves: the X server is killed under each runner at its instructions and in
# a trial, on the server alone and under openbox, each case N times (5 by
# default), by tests/support/display-gone.sh.
#
#   bash scripts/display-gone-timing.sh <folder of the built programs> [N]
#
# One row per run: the desktop, the runner, the moment, the machine's load
# average (1 minute) when the run began, the runner's exit status ("none"
# when it had not ended by itself 10 s after the kill), the time from the
# kill to the log's line of why it ended ("said", on the wall clock), the
# time from the kill to its end on the monotonic clock, and the verdict. A run misses when
# the moment was not reached, the status is not 1, the end took more than
# 2000 ms, a lock or an empty response file was left, a line of the response
# file or the log is cut, the log's last line or the standard error does not
# say why, or, under openbox, the window manager did not manage the runner's
# window. The script ends with status 1 when a run missed.
#
# The main runner answers the first trial of tests/fixtures/display-gone
# with F and loses its display in the second, so a line is there to be kept
# whole; its instructions are those of examples/animals. The web runner runs
# examples/words.
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <folder of the built programs> [runs of each case, 5 by default]" >&2
  exit 2
fi
bin=$1
runs=${2:-5}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "display-gone-timing.sh: the number of runs is a whole number from 1, not $runs" >&2
  exit 2
fi
for program in SZandrelExperiment MorvathExpe; do
  if [ ! -x "$bin/$program" ]; then
    echo "display-gone-timing.sh: no $program in $bin" >&2
    exit 2
  fi
done
for tool in Xvfb xdotool openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "display-gone-timing.sh: $tool is not installed (scripts/setup-deps.sh installs it)" >&2
    exit 2
  fi
done
root=$(cd "$(dirname "$0")/.." && pwd)
gone="$root/tests/support/display-gone.sh"
limit_ms=2000
# In a sanitizer build, the web engine's own mismatched deletes are not the
# runner's; a release build ignores the variable.
export ASAN_OPTIONS=${ASAN_OPTIONS:-intercept_tls_get_addr=0:alloc_dealloc_mismatch=0:new_delete_type_mismatch=0}

missed=0 total=0 worst=0
printf '%-8s %-18s %-12s %5s  %-6s %-5s %8s %8s  %s\n' desktop runner moment run load exit said ended verdict
for desktop in bare openbox; do
  for runner in SZandrelExperiment MorvathExpe; do
    for moment in instructions trial; do
      answer=""
      case "$runner/$moment" in
        SZandrelExperiment/instructions) folder=examples/animals script=animals.spt stimuli=stimuli ;;
        SZandrelExperiment/trial) folder=tests/fixtures/display-gone script=gone.spt stimuli=. answer=f ;;
        MorvathExpe/*) folder=examples/words script=words.ksc stimuli=stimuli ;;
      esac
      for ((run = 1; run <= runs; run++)); do
        read -r load _ </proc/loadavg
        output=$(ZANDREL_GONE_ANSWER=$answer bash "$gone" "$bin/$runner" "$root/$folder/$script" \
          "$root/$folder/$stimuli" "$moment" "$desktop" 2>&1)
        status=$(sed -n 's/^exit //p' <<<"$output" | head -n 1)
        ended=$(sed -n 's/^ended_ms //p' <<<"$output" | head -n 1)
        said=$(sed -n 's/^said_ms //p' <<<"$output" | head -n 1)
        # The line before the end marker is the log's last.
        last=$(awk '/^---- end ----$/ { print previous } { previous = $0 }' <<<"$output")
        why=()
        grep -q '^moment not reached' <<<"$output" && why+=("moment not reached")
        [ "$status" = 1 ] || why+=("status ${status:-unknown}")
        if [ -z "$ended" ] || [ "$ended" -gt "$limit_ms" ]; then why+=("over $limit_ms ms"); fi
        grep -q '^left ' <<<"$output" && why+=("$(grep -c '^left ' <<<"$output") left")
        grep -q '^cut ' <<<"$output" && why+=("$(grep -c '^cut ' <<<"$output") cut")
        # The log is in the language file's coding, not the shell's.
        LC_ALL=C grep -q $'^!! .* !!\r$' <<<"$last" || why+=("the log does not say why")
        grep -q ': the display went away; the run was ended' <<<"$output" || why+=("stderr does not say why")
        if [ "$desktop" = openbox ] && ! grep -q '^managed yes' <<<"$output"; then why+=("not managed"); fi
        verdict=ok
        if [ ${#why[@]} -ne 0 ]; then
          verdict="MISS: ${why[0]}"
          for reason in "${why[@]:1}"; do verdict+=", $reason"; done
          missed=$((missed + 1))
        fi
        total=$((total + 1))
        if [ -n "$ended" ] && [ "$ended" -gt "$worst" ]; then worst=$ended; fi
        printf '%-8s %-18s %-12s %5s  %-6s %-5s %5s ms %5s ms  %s\n' "$desktop" "$runner" "$moment" "$run/$runs" \
          "$load" "${status:-?}" "${said:-?}" "${ended:-?}" "$verdict"
      done
    done
  done
done
echo "$total runs, $missed missed; the longest end took $worst ms (limit $limit_ms ms)"
[ "$missed" -eq 0 ]
