#!/usr/bin/env bash
# callgrind.sh [BUILD_DIR] [OBJECTS]: instructions to destroy OBJECTS and
# twice as many root objects by a scene load, without and with owners (a
# routine and a timed call each), under valgrind's callgrind: each count is
# the destroying run less the run that only makes the objects.
set -euo pipefail
build=${1:-build/dev}
n=${2:-10000}
bin="$build/bench/scene/bench_scene"
# shellcheck source=/dev/null
source "$(dirname "$0")/../../scripts/callgrind-count.sh"
for kind in "" "-owners"; do
  a=$(( $(callgrind_count "destroy$kind" "$n") - $(callgrind_count "make$kind" "$n") ))
  b=$(( $(callgrind_count "destroy$kind" $((2 * n))) - $(callgrind_count "make$kind" $((2 * n))) ))
  label=${kind#-}
  awk -v k="${label:-no owners}" -v n="$n" -v a="$a" -v b="$b" 'BEGIN {
    printf "destroy (%s): %d objects %d Ir (%.0f per object), %d objects %d Ir, ratio %.2f (linear: 2)\n", k, n, a, a / n, 2 * n, b, b / a
  }'
done
