#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Sarnivo window.
# On a machine without a display (a server, a container) it starts the
# window on a virtual display instead, saves a screenshot of it to
# build/sarnivo-window.png, says where, and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
# Started with sudo, the window would run as root: a Wayland session refuses
# it, and the build and Config.ini it leaves in the clone belong to root.
if [[ $(id -u) -eq 0 && -n ${SUDO_USER:-} ]]; then
  echo "Please run ./scripts/run.sh without sudo, as $SUDO_USER: it asks for sudo itself," >&2
  echo "only to install missing packages. As root the window would leave a build/ folder" >&2
  echo "and a Config.ini that belong to root, and a Wayland desktop refuses it." >&2
  exit 1
fi
scripts/deps.sh run
scripts/build.sh
app=build/src/app/sarnivo

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$app" "$@"
fi

shot=$PWD/build/sarnivo-window.png
rm -f "$shot"
echo "No display: starting the window on a virtual display for a screenshot."
# xvfb-run picks a free display number and sets up its authority file.
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  bash -s -- "$app" "$shot" <<'EOF'
set -euo pipefail
app=$1 shot=$2
"$app" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
# Wait for the window to appear (at most 30 s), then give it a moment to paint.
for _ in $(seq 300); do
  if xwininfo -name "Sarnivo V2.0" >/dev/null 2>&1; then
    break
  fi
  kill -0 "$pid" 2>/dev/null || { echo "The window program ended early." >&2; exit 1; }
  sleep 0.1
done
window=$(xwininfo -name "Sarnivo V2.0" | awk '/Window id:/ {print $4}')
[[ -n $window ]] || { echo "The window did not appear." >&2; exit 1; }
sleep 1
import -window "$window" "$shot"
EOF
echo "Screenshot of the window: $shot"
