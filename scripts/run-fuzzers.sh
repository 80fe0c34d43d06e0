#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS [RUNS]: runs every fuzz target of BUILD_DIR
# from its seed corpus in fuzz/corpus/<target>, for at most SECONDS and RUNS
# inputs. The seed is fixed, so a run repeats the same inputs (or a prefix of
# them on a slower machine): CI checks what was checked before landing, and a
# longer exploratory run is RC_FUZZ_SEED=0. A crash, leak, time-out or
# sanitizer report fails the run.
set -euo pipefail
build=$1
seconds=${2:-60}
runs=${3:-1500000}
seed=${RC_FUZZ_SEED:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/fuzz/artifacts"
status=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  "$bin" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$root/fuzz/artifacts/" -print_final_stats=1 "$work" "$corpus" 2>&1 | tail -n 60 || status=1
  rm -rf "$work"
done
exit $status
