#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads
# there: both programs, the menu entry, its icon and the metainfo, the two
# text files as their own validators see them.
# Usage: check_install.sh <build dir>
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cmake --install "$build" --prefix "$root/usr" >/dev/null
id=io.github.sarnivo.Sarnivo
status=0
for f in bin/sarnivo bin/sarnivo-cli \
         share/applications/$id.desktop \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/metainfo/$id.metainfo.xml; do
  [[ -s $root/usr/$f ]] || { echo "not installed: $f" >&2; status=1; }
done
[[ $status -eq 0 ]] || exit 1

desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml"
# The entry names an icon that the theme folder holds, in both languages.
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop"
grep -q '^Name\[zh_CN\]=' "$root/usr/share/applications/$id.desktop"
grep -qx 'Categories=Network;' "$root/usr/share/applications/$id.desktop"
# The metainfo names the entry and this build's version.
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$root/usr/share/metainfo/$id.metainfo.xml"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml"
# The icon is a well-formed SVG document.
/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); sys.exit(r.tag != "{http://www.w3.org/2000/svg}svg")' \
  "$root/usr/share/icons/hicolor/scalable/apps/$id.svg"
echo "installed files valid"
