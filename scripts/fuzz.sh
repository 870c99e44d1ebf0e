#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ and runs each of them for a
# while (default 60 seconds each). Any crash, sanitizer report or broken
# invariant fails the run; the input that caused it is left in
# build-fuzz/findings/<target>/ and printed as a command to replay it.
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]
#   scripts/fuzz.sh 3600 fuzz_regex_matches     one target for an hour
# SARNIVO_JOBS=n limits the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-fuzz
seconds=${1:-60}
shift || true
jobs=${SARNIVO_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$jobs"

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for exe in "$build"/fuzz/fuzz_*; do
    [[ -x $exe && -f $exe ]] && targets+=("$(basename "$exe")")
  done
fi

# The sanitizer build's settings, with reports on standard error, where the
# fuzzer's log catches them.
eval "$(scripts/preset-env.py asan --no-log-path)"
if symbolizer=$(command -v llvm-symbolizer); then
  export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
fi

status=0
passed=0
failed=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  seeds=$root/fuzz/corpus/$name
  work=$root/$build/corpus/$name      # what the fuzzer learns stays out of the tree
  findings=$root/$build/findings/$name
  mkdir -p "$work" "$findings"
  dict=()
  [[ -f $root/fuzz/$name.dict ]] && dict=(-dict="$root/fuzz/$name.dict")
  echo "== $t: ${seconds}s"
  # -rss_limit_mb: the fuzzer's whole process, sanitizers included.
  if ! "$build/fuzz/$t" "$work" "$seeds" "${dict[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$findings/" -print_final_stats=1 2>"$build/fuzz-$name.log"; then
    status=1
    failed=$((failed + 1))
    tail -n 60 "$build/fuzz-$name.log" >&2
    for f in "$findings"/*; do
      [[ -f $f ]] && echo "replay: $build/fuzz/$t $f" >&2
    done
  else
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' \
      "$build/fuzz-$name.log" | tr '\n' ' '
    echo
    passed=$((passed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit "$status"
