# Sourced by the benchmarks' callgrind scripts (set bin first).
# callgrind_count ARGS...: the program's total instructions for one run of
# "$bin" --loop ARGS under valgrind's callgrind.
callgrind_count() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bin" --loop "$@" >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
  rm -f "$out"
}
