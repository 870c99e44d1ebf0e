#!/usr/bin/env bash
# Runs a window test on a virtual X display of its own, under the openbox
# window manager, so that stacking and window states are the real thing.
# Usage: with-window-manager.sh <test program> [arguments...]
# Without Xvfb, openbox or xprop the program runs on the offscreen platform,
# where it skips and says why.
set -euo pipefail
program=$1
shift

missing=()
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Not found: ${missing[*]} (scripts/deps.sh test installs them)."
  SARNIVO_NO_WINDOW_MANAGER="${missing[*]} not installed" QT_QPA_PLATFORM=offscreen \
    exec "$program" "$@"
fi

work=$(mktemp -d)
xvfb_pid='' wm_pid=''
cleanup() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
  return 0
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3, so tests
# running side by side never share a display. -noreset: an X server whose
# last client leaves starts over and turns new clients away meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$work/display")"
# The number can come before the server takes connections.
for _ in $(seq 200); do
  xprop -root >/dev/null 2>&1 && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it has announced itself on the root window.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 1; }
  sleep 0.05
done

QT_QPA_PLATFORM=xcb "$program" "$@"
