#!/usr/bin/env bash
# Installs the Debian 12 packages that Sarnivo needs and that are missing.
# Usage: scripts/deps.sh build|test|run
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev libpcre2-dev zlib1g-dev libxml2-dev
  libfontconfig-dev)
test_pkgs=(libbenchmark-dev xvfb xauth)
# Always on top against a real window manager (tests/app/with-window-manager.sh).
test_pkgs+=(openbox x11-utils)
# Sanitizer and fuzzing builds (scripts/test-sanitizers.sh, scripts/fuzz.sh); llvm brings
# llvm-symbolizer; the hostile-server test needs zlib and /usr/bin/time.
hardening_pkgs=(clang libclang-rt-14-dev llvm zlib1g-dev time)
# Install and package checks: the menu entry's and metainfo's validators, dpkg-shlibdeps.
test_pkgs+=(desktop-file-utils appstream dpkg-dev)
# The formatting check; the parse benchmark against pcre2grep.
test_pkgs+=(clang-format pcre2-utils)
# The window driven from outside on a virtual display: real X input, the accessibility
# bus to read it back (python3 with GObject introspection), a session bus to carry it,
# ImageMagick to see the skin on the screen.
test_pkgs+=(xdotool at-spi2-core gir1.2-atspi-2.0 python3 python3-gi dbus-daemon fonts-wqy-microhei imagemagick)
run_pkgs=(xvfb xauth)
# The window on a virtual display: find it, take its picture, show its Chinese captions.
run_pkgs+=(x11-utils imagemagick fonts-wqy-microhei)

case "${1:-build}" in
  build) wanted=("${build_pkgs[@]}") ;;
  test)  wanted=("${build_pkgs[@]}" "${test_pkgs[@]}" "${hardening_pkgs[@]}") ;;
  run)   wanted=("${build_pkgs[@]}" "${run_pkgs[@]}") ;;
  *) echo "usage: $0 build|test|run" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo: missing ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
