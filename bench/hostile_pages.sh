#!/usr/bin/env bash
# Time and peak memory of `sarnivo-cli parse` on pages written to cost an
# engine's rules as much as they can: result blocks nested in each other
# around millions of empty elements, 16 MiB of the smallest result blocks,
# 5.5 million <p>, heading links nested in each other, rows with 150 KB
# titles, and a list source whose XPath counts the whole page for each row.
# Each page is read through the engine (or sources.json list source) named
# in the table; the goal for every page is at most 10 s and 200 MB.
#
# Usage: bench/hostile_pages.sh BUILD_DIR [BASE_BUILD_DIR] [seconds]
# with sarnivo-cli built in each. With a base build (another revision built
# elsewhere), each page runs through both and the table shows them side by
# side. A run that takes longer than `seconds` (default 300) is stopped and
# shown as such. Figures: wall clock (GNU time's %e), peak resident memory
# (%M), the rows printed and the bytes of output.
# SARNIVO_HOSTILE_PAGES=a,b,... runs only those pages.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [BASE_BUILD_DIR] [seconds]}
base=${2:-}
limit=${3:-300}
cli=$(realpath "$build/src/cli/sarnivo-cli")
base_cli=
[[ -n $base ]] && base_cli=$(realpath "$base/src/cli/sarnivo-cli")
for tool in /usr/bin/time python3 timeout "$cli" ${base_cli:+"$base_cli"}; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pages, and the list sources of sources.json they are read through.
python3 - "$work" <<'PY'
import json, os, sys

work = sys.argv[1]
MiB = 1024 * 1024
SIZE = 16 * MiB

def write(name, parts):
    with open(os.path.join(work, name + ".html"), "w", encoding="utf-8") as f:
        f.write("".join(parts))

def head():
    return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>x</title></head><body>'

def fill(prefix, unit, suffix, size=SIZE):
    """prefix, then unit over and over, then suffix: `size` bytes at most."""
    used = len(prefix.encode()) + len(suffix.encode())
    count = (size - used) // len(unit.encode())
    return [prefix, unit * count, suffix]

# The shapes of each engine's result block: where blocks are opened, one
# block with its heading link (i numbers it), and what closes a block.
engines = {
    "sogou": ('<div id="main">',
              '<div class="vrwrap"><h3 class="vr-title"><a href="/link?url={i}">title {i}</a></h3>',
              "</div>", "", ""),
    "so360": ('<ul class="result">',
              '<li class="res-list"><h3 class="res-title"><a href="https://www.so.com/link?m={i}">'
              'title {i}</a></h3>', "</li>", "<ul>", "</ul>"),
    "bing": ("",
             '<ol id="b_results"><li class="b_algo"><h2><a href="https://www.bing.com/ck/a?u=a1{i}">'
             'title {i}</a></h2>', "</li></ol>", "", ""),
    "duckduckgo": ("",
                   '<div id="links"><div class="result web-result"><h2 class="result__title">'
                   '<a href="https://r{i}.example/">title {i}</a></h2>', "</div></div>", "", ""),
}

# 120 blocks nested in each other (a list of each in the last, for 360,
# whose parser closes an open <li> at the next), around 4 million <br>.
for engine, (opening, block, close, inner_open, inner_close) in engines.items():
    nest = "".join(block.format(i=i) + inner_open for i in range(120))
    end = "".join(inner_close + close for _ in range(120)) + "</body></html>"
    write(f"nested-{engine}", fill(head() + opening + nest, "<br>", end))

# 16 MiB of the smallest result blocks, each closed.
for engine, (opening, block, close, _, _) in engines.items():
    blocks = []
    used = len(head()) + len(opening) + 20
    i = 0
    while used < SIZE - 200:
        b = block.format(i=i) + close
        blocks.append(b)
        used += len(b)
        i += 1
    write(f"flat-{engine}", [head(), opening] + blocks + ["</body></html>"])
# Baidu's: its data-tools attribute and the link of its title.
blocks = []
used = 200
i = 0
while used < SIZE - 200:
    b = ('<div class="result c-container"><h3 class="t"><a href="http://www.baidu.com/link?url=a{i}">'
         "t{i}</a></h3><div data-tools='{{\"title\":\"t{i}\",\"url\":\"http://www.baidu.com/link?url=a{i}\"}}'>"
         "</div></div>").format(i=i)
    blocks.append(b)
    used += len(b)
    i += 1
write("flat-baidu", [head()] + blocks + ["</body></html>"])

# A page of 5.5 million <p>.
write("paragraphs", [head(), "<p>" * (5_500_000), "</body></html>"])

# 50 blocks nested in each other, each heading link left open, then text to
# 16 MiB: each heading link's text would be the rest of the page.
for engine, (opening, block, close, inner_open, _) in engines.items():
    nest = "".join(block.format(i=i).replace(f"title {i}</a>", f"title {i} ").replace("</h3>", "")
                   .replace("</h2>", "") + inner_open for i in range(50))
    write(f"headings-{engine}", fill(head() + opening + nest, "text ", "</body></html>"))

# 40 rows whose titles are 150 KB each.
for engine, (opening, block, close, _, _) in engines.items():
    rows = [block.format(i=i).replace(f"title {i}", f"title {i} " + "长" * 50_000) + close
            for i in range(40)]
    write(f"titles-{engine}", [head(), opening] + rows + ["</body></html>"])
rows = [('<div class="result c-container"><h3 class="t"><a href="http://www.baidu.com/link?url=a{i}">'
         "t{i}</a></h3><div data-tools='{{\"title\":\"t{i} {t}\",\"url\":\"http://www.baidu.com/link?url=a{i}\"}}'>"
         "</div></div>").format(i=i, t="长" * 50_000) for i in range(40)]
write("titles-baidu", [head()] + rows + ["</body></html>"])

# List rows: 10,000 (about 0.9 MB), and as many as 16 MiB holds.
def li(i):
    return f'<li><a href="magnet:?xt=urn:btih:{i:040d}">row {i}</a></li>'
write("list-10000", [head(), "<ul>"] + [li(i) for i in range(10_000)] + ["</ul></body></html>"])
rows, used, i = [], 200, 0
while used < SIZE - 200:
    rows.append(li(i))
    used += len(rows[-1])
    i += 1
write("list-16mib", [head(), "<ul>"] + rows + ["</ul></body></html>"])
# Blocks of a list site with the link a step below: for "//div//a".
rows, used, i = [], 200, 0
while used < SIZE - 200:
    rows.append(f'<div class="r"><p><a href="magnet:?xt=urn:btih:{i:040d}">row {i}</a></p></div>')
    used += len(rows[-1])
    i += 1
write("divs-16mib", [head()] + rows + ["</body></html>"])

# Markup the item counter must read as the parser does: a script that closes
# itself, and text where an attribute name should be, before 4 million <br>.
for name, opening in (("script-closed", "<script/>"), ("value-without-name", '<p =">'),
                      ("quote-in-name", '<p a"b=">')):
    write(name, fill(head() + opening, "<br>", "</body></html>"))
# DuckDuckGo's no-results marker and its title fallback over nested blocks.
write("marker-nested", [head(), '<div id="links">' * 100, "<div></div>" * 30_000,
                        "</div>" * 100, "</body></html>"])
write("field-nested", [head(), '<div id="links"><div class="result web-result">',
                       "<h2><b>" * 100, "<i></i>" * 30_000, "</b></h2>" * 100,
                       "</div></div></body></html>"])

sources = [
    {"name": "每行数全页", "url": "http://list.example", "paths": "/s/{k}",
     "xpath": {"group": "//li[count(//*)>0]", "name": "./a", "magnet": "./a/@href"}},
    {"name": "两级路径", "url": "http://list.example", "paths": "/s/{k}",
     "xpath": {"group": "//div//a[@href]", "name": ".", "magnet": "./@href"}},
]
with open(os.path.join(work, "sources.json"), "w", encoding="utf-8") as f:
    json.dump(sources, f, ensure_ascii=False)
PY

# page, how it is read (parse's arguments before the file), what it shows
runs=(
  "nested-sogou|--engine sogou site|120 nested blocks around 4M <br>"
  "nested-so360|--engine so360 site|120 nested blocks around 4M <br>"
  "nested-bing|--engine bing site|120 nested blocks around 4M <br>"
  "nested-duckduckgo|--engine duckduckgo site|120 nested blocks around 4M <br>"
  "flat-baidu|--engine baidu site|16 MiB of tiny result blocks"
  "flat-sogou|--engine sogou site|16 MiB of tiny result blocks"
  "flat-so360|--engine so360 site|16 MiB of tiny result blocks"
  "flat-bing|--engine bing site|16 MiB of tiny result blocks"
  "flat-duckduckgo|--engine duckduckgo site|16 MiB of tiny result blocks"
  "paragraphs|--engine sogou site|5.5 million <p>"
  "paragraphs|--engine bing site|5.5 million <p>"
  "headings-sogou|--engine sogou site|50 nested blocks, heading links left open, text to 16 MiB"
  "headings-so360|--engine so360 site|50 nested blocks, heading links left open, text to 16 MiB"
  "headings-bing|--engine bing site|50 nested blocks, heading links left open, text to 16 MiB"
  "headings-duckduckgo|--engine duckduckgo site|50 nested blocks, heading links left open, text to 16 MiB"
  "titles-baidu|--engine baidu site|40 rows of 150 KB titles"
  "titles-sogou|--engine sogou site|40 rows of 150 KB titles"
  "titles-bing|--engine bing site|40 rows of 150 KB titles"
  "list-10000|--source 每行数全页 magnet|list rule //li[count(//*)>0], 10,000 rows"
  "list-16mib|--source 每行数全页 magnet|list rule //li[count(//*)>0], 16 MiB"
  "divs-16mib|--source 两级路径 magnet|list rule //div//a[@href], 16 MiB"
  "script-closed|--engine duckduckgo site|<script/>, then 4M <br>"
  "value-without-name|--engine duckduckgo site|<p =\">, then 4M <br>"
  "quote-in-name|--engine duckduckgo site|<p a\"b=\">, then 4M <br>"
  "marker-nested|--engine duckduckgo site|100 nested link lists: the no-results marker"
  "field-nested|--engine duckduckgo site|one result, 100 nested headings: the title fallback"
)

# One run: "seconds peak-MB rows output-bytes status", or a stop.
measure() {
  local tool=$1 page=$2 args=$3
  local out=$work/out err=$work/err
  local status=0
  # shellcheck disable=SC2086
  (cd "$work" && timeout "$limit" /usr/bin/time -f '%e %M' -o "$work/time" \
      "$tool" parse $args "$work/$page.html" >"$out" 2>"$err") || status=$?
  if [[ $status -eq 124 ]]; then
    printf '%s' "> ${limit} s (stopped)"
    return
  fi
  local rows bytes
  rows=$(wc -l <"$out")
  bytes=$(wc -c <"$out")
  # GNU time writes a line of its own first when the status is not 0.
  read -r seconds kb < <(tail -n 1 "$work/time")
  awk -v s="$seconds" -v k="$kb" -v r="$rows" -v b="$bytes" -v st="$status" 'BEGIN {
    printf "%6.2f s %7.1f MB %7d rows %9.1f MB out, status %d", s, k / 1024, r, b / 1048576, st }'
  if [[ -s $err ]]; then
    printf ' (%s)' "$(head -c 160 "$err" | head -n 1)"
  fi
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
only=${SARNIVO_HOSTILE_PAGES:-}
for run in "${runs[@]}"; do
  IFS='|' read -r page args what <<<"$run"
  if [[ -n $only && ",$only," != *",$page,"* ]]; then
    continue
  fi
  size=$(stat -c %s "$work/$page.html")
  printf '\n%s: %s (%.1f MiB), parse %s\n' "$page" "$what" "$(awk -v s="$size" 'BEGIN { print s / 1048576 }')" "$args"
  if [[ -n $base_cli ]]; then
    printf '  before: %s\n' "$(measure "$base_cli" "$page" "$args")"
  fi
  printf '  after:  %s\n' "$(measure "$cli" "$page" "$args")"
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
