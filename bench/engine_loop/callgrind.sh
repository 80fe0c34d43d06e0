#!/usr/bin/env bash
# callgrind.sh [BUILD_DIR] [ROUNDS]: instructions per round of each case of
# bench_engine_loop under valgrind's callgrind. Each case is counted with
# ROUNDS + 2 rounds and with 2, so its set-up and first frames drop out.
set -euo pipefail
build=${1:-build/dev}
n=${2:-20}
bin="$build/bench/engine_loop/bench_engine_loop"
# shellcheck source=/dev/null
source "$(dirname "$0")/../../scripts/callgrind-count.sh"
per_round() {
  echo $(( ($(callgrind_count "$1" $((n + 2))) - $(callgrind_count "$1" 2)) / n ))
}
plain=$(per_round plain)
frame=$(per_round frame)
routines=$(per_round routines)
timers=$(per_round timers)
awk -v p="$plain" -v f="$frame" -v r="$routines" -v t="$timers" 'BEGIN {
  printf "plain loop of 20000 calls: %d Ir (%.1f per call)\n", p, p / 20000
  printf "frame with 10000 routines + 10000 timed calls: %d Ir (%.1f per call), ratio %.2f (goal <= 1.5)\n", f, f / 20000, f / p
  printf "10000 routines: %d Ir (%.1f per resumption); 10000 timed calls: %d Ir (%.1f per call)\n", r, r / 10000, t, t / 10000
}'
