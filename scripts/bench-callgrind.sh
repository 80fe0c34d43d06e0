#!/usr/bin/env bash
# bench-callgrind.sh [BUILD_DIR] [ROUNDS]: instruction counts per encode+decode
# round of our serializer and of msgpack-c, under valgrind's callgrind. Each
# case is counted with ROUNDS rounds and with none; the difference over
# ROUNDS is that case's cost per round, without its own set-up.
set -euo pipefail
build=${1:-build/dev}
n=${2:-2000}
bin="$build/bench/serializer/bench_serializer"
# shellcheck source=/dev/null
source "$(dirname "$0")/callgrind-count.sh"
per_round() {
  echo $(( ($(callgrind_count "$1" "$n") - $(callgrind_count "$1" 0)) / n ))
}
for c in move list; do
  ours=$(per_round "ours-$c")
  theirs=$(per_round "msgpack-$c")
  awk -v c="$c" -v o="$ours" -v t="$theirs" 'BEGIN { printf "%s: ours %d Ir, msgpack-c %d Ir, ratio %.3f\n", c, o, t, o / t }'
done
