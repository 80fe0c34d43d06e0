#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS [RUNS]: runs every fuzz target of BUILD_DIR
# from its seed corpus in fuzz/corpus/<target>, for at most SECONDS and RUNS
# inputs. The seed is fixed, so a run repeats the same inputs (or a prefix of
# them on a slower machine): CI checks what was checked before landing, and a
# longer exploratory run is RC_FUZZ_SEED=0. A crash, leak, time-out or
# sanitizer report fails the run. Targets run side by side, RC_FUZZ_JOBS at a
# time (default: half the cores, at most 6, since each may hold 2 GiB), so the
# stage takes about SECONDS per batch rather than per target.
set -euo pipefail
build=$1
seconds=${2:-60}
runs=${3:-1500000}
seed=${RC_FUZZ_SEED:-1}
cores=$(nproc)
jobs=${RC_FUZZ_JOBS:-$(((cores / 2) < 1 ? 1 : ((cores / 2) > 6 ? 6 : (cores / 2))))}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/fuzz/artifacts"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_one() {
  local bin=$1 name corpus work
  name=$(basename "$bin")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  local rc=0
  "$bin" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$root/fuzz/artifacts/" -print_final_stats=1 "$work" "$corpus" >"$logs/$name.log" 2>&1 || rc=1
  rm -rf "$work"
  echo $rc >"$logs/$name.rc"
}

running=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  echo "fuzzing $(basename "$bin") for at most ${seconds}s"
  run_one "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
for rcfile in "$logs"/*.rc; do
  [ -e "$rcfile" ] || continue
  name=$(basename "$rcfile" .rc)
  echo "== $name"
  tail -n 60 "$logs/$name.log"
  if [ "$(cat "$rcfile")" != 0 ]; then
    echo "$name: FAILED"
    status=1
  fi
done
exit $status
