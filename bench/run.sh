#!/usr/bin/env bash
# Builds and runs the benchmarks, then measures the command-line tool's peak
# memory on the generated 16 MiB pages. Needs libbenchmark-dev (and GNU time
# for the memory figures). Extra arguments go to the benchmark, for example
#   bench/run.sh --benchmark_filter=ParsePage/site --benchmark_repetitions=5
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
build=build
cmake --build "$build" --target sarnivo-bench sarnivo-bench-page sarnivo-cli
"$build/bench/sarnivo-bench" "$@"

if [[ ! -x /usr/bin/time ]]; then
  echo "GNU time (/usr/bin/time) is missing: no memory figures" >&2
  exit 0
fi
pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
echo
echo "Peak memory of sarnivo-cli parse (maximum resident set size):"
for kind in site magnet; do
  "$build/bench/sarnivo-bench-page" "$kind" "$pages/$kind.html"
  size=$(stat -c %s "$pages/$kind.html")
  /usr/bin/time -f '%M' -o "$pages/rss" \
    "$build/src/cli/sarnivo-cli" parse "$kind" "$pages/$kind.html" >/dev/null
  rss_kib=$(cat "$pages/rss")
  awk -v k="$kind" -v s="$size" -v r="$rss_kib" 'BEGIN {
    printf "  %-6s page %5.1f MiB  peak %6.1f MiB  %.1f x page size\n",
      k, s / 1048576, r / 1024, r * 1024 / s }'
done
