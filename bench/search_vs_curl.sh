#!/usr/bin/env bash
# Times `sarnivo-cli search` against `curl` fetching the same URL followed by
# `sarnivo-cli parse` on the saved page. A loopback server poses as the HTTP
# proxy and serves the 2022 result page for every request, so nothing leaves
# the machine.
#
# Usage: bench/search_vs_curl.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  where sarnivo-cli was built (default: build)
#   RUNS       timed runs of each side (default: 30)
# Needs python3 and curl.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
runs=${2:-30}
cli="$build_dir/src/cli/sarnivo-cli"
page=tests/data/baidu-serp-2022-12-wd-worldcup.html
source_caption=百度网盘
keyword=世界杯

for tool in python3 curl; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is needed" >&2; exit 1; }
done
[[ -x $cli ]] || { echo "$0: no $cli; build first (scripts/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes its port to a file once it listens.
python3 - "$page" "$work/port" <<'EOF' &
import http.server, socketserver, sys
page = open(sys.argv[1], 'rb').read()

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_GET(self):
        self.send_response(200)
        self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Length', str(len(page)))
        self.end_headers()
        self.wfile.write(page)
    def log_message(self, *args):
        pass

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

with Server(('127.0.0.1', 0), Handler) as server:
    with open(sys.argv[2], 'w') as f:
        f.write(str(server.server_address[1]))
    server.serve_forever()
EOF
server_pid=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
[[ -s $work/port ]] || { echo "$0: the loopback server did not start" >&2; exit 1; }
proxy="http://127.0.0.1:$(cat "$work/port")"
url=$("$cli" address "$source_caption" "$keyword")
unset https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY

search() { http_proxy=$proxy "$cli" search "$source_caption" "$keyword" >"$work/search.out"; }
curl_then_parse() {
  curl -sS --fail -x "$proxy" -o "$work/page.html" "$url"
  "$cli" parse site "$work/page.html" >"$work/parse.out"
}

# Both sides must print the same rows, or the race means nothing.
search
curl_then_parse
cmp -s "$work/search.out" "$work/parse.out" \
  || { echo "$0: search and curl + parse print different rows" >&2; exit 1; }

now_us() { echo $(( $(date +%s%N) / 1000 )); }
# The check above warmed both sides up. Alternate them, so that drifts in
# the machine's load hit both alike.
for _ in $(seq "$runs"); do
  start=$(now_us); search; echo $(( $(now_us) - start )) >>"$work/search.us"
  start=$(now_us); curl_then_parse; echo $(( $(now_us) - start )) >>"$work/pair.us"
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
search_us=$(median "$work/search.us")
pair_us=$(median "$work/pair.us")
rows=$(wc -l <"$work/search.out")
bytes=$(wc -c <"$page")

echo "page: $page ($bytes bytes, $rows rows printed), $runs runs of each, medians:"
awk -v s="$search_us" -v p="$pair_us" 'BEGIN {
  printf "  sarnivo-cli search:             %8.1f ms\n", s / 1000
  printf "  curl + sarnivo-cli parse site:  %8.1f ms\n", p / 1000
  printf "  ratio search / pair:            %8.2f (goal: at most 1.20)\n", s / p
}'

# Peak memory, with GNU time (Debian package time) when it is there.
if [[ -x /usr/bin/time ]]; then
  http_proxy=$proxy /usr/bin/time -f %M -o "$work/search.rss" \
    "$cli" search "$source_caption" "$keyword" >/dev/null
  /usr/bin/time -f %M -o "$work/parse.rss" "$cli" parse site "$work/page.html" >/dev/null
  awk -v s="$(tail -1 "$work/search.rss")" -v p="$(tail -1 "$work/parse.rss")" 'BEGIN {
    printf "peak memory: search %.1f MiB, parse %.1f MiB\n", s / 1024, p / 1024
  }'
fi
