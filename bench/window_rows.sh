#!/usr/bin/env bash
# Times the real window on a page of many results (20,000 unless given):
# Enter to the page's arrival, arrival to every row shown and the program
# idle, and a newer search's page taking the place of an older one at once.
# Runs on the offscreen platform with a loopback server as the HTTP proxy.
#   bench/window_rows.sh [rows]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SARNIVO_BENCH_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sarnivo-bench-window >/dev/null
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$build/bench/sarnivo-bench-window" "$@" \
  2> >(grep -v -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' >&2)
