#!/usr/bin/env bash
# callgrind.sh [BUILD_DIR] [ROUNDS]: instructions per frame of 32 robot
# animators and of the plain switch doing the same, under valgrind's
# callgrind. Each case is counted with ROUNDS + 2 frames and with 2, so its
# set-up drops out.
set -euo pipefail
build=${1:-build/dev}
n=${2:-200}
bin="$build/bench/animation/bench_animation"
# shellcheck source=/dev/null
source "$(dirname "$0")/../../scripts/callgrind-count.sh"
per_round() {
  echo $(( ($(callgrind_count "$1" $((n + 2))) - $(callgrind_count "$1" 2)) / n ))
}
plain=$(per_round plain)
index=$(per_round animators)
byid=$(per_round animators-by-id)
awk -v p="$plain" -v a="$index" -v b="$byid" 'BEGIN {
  printf "32 robots by a plain switch: %d Ir a frame\n", p
  printf "32 animators: %d Ir a frame, ratio %.2f (goal <= 1.5); parameters by id: %d Ir, ratio %.2f\n", a, a / p, b, b / p
}'
