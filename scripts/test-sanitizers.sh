#!/usr/bin/env bash
# Builds the core, the command-line tool, the window program and every test
# with AddressSanitizer (leak checks on) and UndefinedBehaviorSanitizer into
# build-asan/, then runs every test there. Any sanitizer report fails the run,
# also one from a child process whose exit status a test does not look at.
# Usage: scripts/test-sanitizers.sh   (SARNIVO_JOBS=n limits the build jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-asan
jobs=${SARNIVO_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DSARNIVO_SANITIZE=address,undefined \
  -DSARNIVO_BUILD_APP=ON -DSARNIVO_BUILD_TESTS=ON -DSARNIVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"

logs=$root/$build/sanitizer-logs
rm -rf "$logs" && mkdir -p "$logs"
# Each report also goes to a file named after the process, so that one from a
# child process cannot go unnoticed.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
export LSAN_OPTIONS="suppressions=$root/tests/hardening/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
if symbolizer=$(command -v llvm-symbolizer); then
  export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
fi

status=0
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" || status=$?

shopt -s nullglob
reports=("$logs"/*)
if [[ ${#reports[@]} -gt 0 ]]; then
  echo "Sanitizer reports (${#reports[@]}):" >&2
  for r in "${reports[@]}"; do
    echo "==== $r" >&2
    cat "$r" >&2
  done
  status=1
fi
exit "$status"
