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

cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$jobs"

logs=$root/$build/sanitizer-logs
rm -rf "$logs" && mkdir -p "$logs"
# The test preset's environment sends each report also to a file named after
# the process, so that one from a child process cannot go unnoticed.
if symbolizer=$(command -v llvm-symbolizer); then
  export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
fi

status=0
ctest --preset asan --parallel "$jobs" || status=$?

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
