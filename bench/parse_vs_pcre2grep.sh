#!/usr/bin/env bash
# The parse of 16 MiB result pages by sarnivo-cli against pcre2grep -o with
# the two site patterns over the same file, then the peak memory of
# sarnivo-cli parse on the densest generated 16 MiB pages as a multiple of the
# page's size. The pages (sarnivo-bench-page's kinds):
#   site               a captured result page (2022) with its body repeated
#   classic            classic results, each with a one-word abstract
#   classic-abstracts  the same with 200 Chinese characters of abstract each
# pcre2grep runs once with both patterns in one pass, and once per pattern
# (what the parse must do: a pass for the titles, one for the links); the
# ratio is against the sum of the two passes. All commands run in turns, one
# start of each per round, so that a busy machine slows them alike; each
# figure is the median of the rounds (10 unless given), wall clock and
# processor time (user and system) of the process.
# Needs pcre2grep (pcre2-utils) and GNU time. Usage:
#   bench/parse_vs_pcre2grep.sh BUILD_DIR [rounds]
# with sarnivo-cli and sarnivo-bench-page built in BUILD_DIR.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [rounds]}
rounds=${2:-10}
cli="$build/src/cli/sarnivo-cli"
write_page="$build/bench/sarnivo-bench-page"
for tool in pcre2grep /usr/bin/time "$cli" "$write_page"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
for kind in site classic classic-abstracts magnet dense-titles; do
  "$write_page" "$kind" "$pages/$kind.html"
done

# The parser's two site patterns; -M lets the title pattern's lazy group
# cross lines as the parser's does.
python3 - "$rounds" "$cli" "$pages" <<'PY'
import os, statistics, subprocess, sys, time

rounds, cli, pages = int(sys.argv[1]), sys.argv[2], sys.argv[3]
title = r"(?s)data-tools(.*?)url"
link = r"(?i)href=\"http:\/\/www\.baidu\.com\/link\?url=[-0-9a-zA-z]+"

def commands(page):
    return {
        "sarnivo-cli parse site": [cli, "parse", "site", page],
        "pcre2grep, both in one pass": ["pcre2grep", "-o", "-M", "-e", title, "-e", link, page],
        "pcre2grep, titles": ["pcre2grep", "-o", "-M", "-e", title, page],
        "pcre2grep, links": ["pcre2grep", "-o", "-e", link, page],
    }

def run(argv):
    """Wall and processor seconds of one run, its output thrown away."""
    with open(os.devnull, "wb") as null:
        t0 = time.monotonic()
        proc = subprocess.Popen(argv, stdout=null)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - t0
    if status != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return wall, usage.ru_utime + usage.ru_stime

def rows(page):
    out = subprocess.run([cli, "parse", "site", page], capture_output=True, check=True).stdout
    return out.count(b"\n")

print(f"load average before: {' '.join(open('/proc/loadavg').read().split()[:3])}")
for name, label in (("site", "captured 2022 page's body repeated"),
                    ("classic", "classic results, one-word abstracts"),
                    ("classic-abstracts", "classic results, 200-character abstracts")):
    page = os.path.join(pages, name + ".html")
    cmds = commands(page)
    names = list(cmds)
    for n in names:  # warm the caches
        run(cmds[n])
    wall = {n: [] for n in names}
    cpu = {n: [] for n in names}
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        for n in order:
            w, c = run(cmds[n])
            wall[n].append(w)
            cpu[n].append(c)
    med = lambda xs: statistics.median(xs)
    print(f"\n16 MiB page, {label} ({rows(page)} rows), median of {rounds} rounds:")
    print(f"  {'':30} {'wall':>9} {'(min-max)':>17} {'processor':>10}")
    for n in names:
        print(f"  {n:30} {med(wall[n]) * 1000:7.1f}ms ({min(wall[n]) * 1000:6.1f}-"
              f"{max(wall[n]) * 1000:6.1f}ms) {med(cpu[n]) * 1000:8.1f}ms")
    two_wall = med(wall["pcre2grep, titles"]) + med(wall["pcre2grep, links"])
    two_cpu = med(cpu["pcre2grep, titles"]) + med(cpu["pcre2grep, links"])
    parse_wall, parse_cpu = med(wall[names[0]]), med(cpu[names[0]])
    print(f"  ratio to the two passes      {parse_wall / two_wall:5.2f} x wall, "
          f"{parse_cpu / two_cpu:5.2f} x processor (goal: at most 1.2 x)")
    print(f"  ratio to one pass of both    {parse_wall / med(wall[names[1]]):5.2f} x wall, "
          f"{parse_cpu / med(cpu[names[1]]):5.2f} x processor")
print(f"\nload average after: {' '.join(open('/proc/loadavg').read().split()[:3])}")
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
