#!/usr/bin/env bash
# The parse of a 16 MiB page of classic web search results by sarnivo-cli
# against pcre2grep -o running the two site patterns over the same file
# (hyperfine, median of 10 runs), then the peak memory of sarnivo-cli parse
# on the densest generated 16 MiB pages as a multiple of the page's size.
# Needs hyperfine, pcre2grep (pcre2-utils) and GNU time. Usage:
#   bench/parse_vs_pcre2grep.sh BUILD_DIR
# with sarnivo-cli and sarnivo-bench-page built in BUILD_DIR.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
cli="$build/src/cli/sarnivo-cli"
write_page="$build/bench/sarnivo-bench-page"
for tool in hyperfine pcre2grep /usr/bin/time "$cli" "$write_page"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
for kind in classic site magnet dense-titles; do
  "$write_page" "$kind" "$pages/$kind.html"
done

# The parser's two site patterns; -M lets the title pattern's lazy group
# cross lines as the parser's does.
title='(?s)data-tools(.*?)url'
link='(?i)href="http:\/\/www\.baidu\.com\/link\?url=[-0-9a-zA-z]+'
hyperfine -N --runs 10 --warmup 2 --export-json "$pages/times.json" \
  --command-name sarnivo-cli "$cli parse site $pages/classic.html" \
  --command-name pcre2grep "pcre2grep -o -M -e '$title' -e '$link' $pages/classic.html" \
  >/dev/null
python3 - "$pages/times.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
parse, grep = results["sarnivo-cli"], results["pcre2grep"]
print("Classic 16 MiB page, median of 10 runs:")
print(f"  sarnivo-cli parse site  {parse * 1000:7.1f} ms")
print(f"  pcre2grep -o -M         {grep * 1000:7.1f} ms")
print(f"  ratio                   {parse / grep:7.2f} x (goal: at most 1.2 x)")
PY

echo
echo "Peak memory of sarnivo-cli parse (maximum resident set size, goal: at most 5 x the page):"
for kind in classic site magnet dense-titles; do
  parse_kind=site
  [[ $kind == magnet ]] && parse_kind=magnet
  size=$(stat -c %s "$pages/$kind.html")
  /usr/bin/time -f '%M' -o "$pages/rss" "$cli" parse "$parse_kind" "$pages/$kind.html" >/dev/null
  awk -v k="$kind" -v s="$size" -v r="$(cat "$pages/rss")" 'BEGIN {
    printf "  %-13s page %5.1f MiB  peak %6.1f MiB  %4.1f x page size\n",
      k, s / 1048576, r / 1024, r * 1024 / s }'
done
