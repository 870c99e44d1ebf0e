#!/usr/bin/env bash
# Builds the Debian package of a build folder, checks that its dependencies
# came from the linked libraries, unpacks it into an empty root and runs the
# installed sarnivo-cli from there.
# Usage: check_deb.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1) || {
  cat "$work/cpack.log" >&2
  exit 1
}
debs=("$work"/out/sarnivo_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "no package built" >&2; ls -R "$work/out" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# dpkg-shlibdeps found the Qt and PCRE2 libraries the programs link.
for lib in libqt6core6 libqt6network6 libqt6widgets6 libqt6gui6 libpcre2-8-0 libc6; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || { echo "Depends lacks $lib" >&2; exit 1; }
done

root=$work/root
mkdir "$root"
dpkg -x "$deb" "$root"
dpkg-deb -c "$deb" | awk '{print $6}' | grep -Fx \
  -e ./usr/bin/sarnivo -e ./usr/bin/sarnivo-cli \
  -e ./usr/share/applications/io.github.sarnivo.Sarnivo.desktop \
  -e ./usr/share/icons/hicolor/scalable/apps/io.github.sarnivo.Sarnivo.svg \
  -e ./usr/share/metainfo/io.github.sarnivo.Sarnivo.metainfo.xml | wc -l | grep -qx 5 || {
  echo "package contents:" >&2; dpkg-deb -c "$deb" >&2; exit 1; }

# The installed tool runs on the system's Qt alone and lists what the build's does.
installed=$(env -u LD_LIBRARY_PATH "$root/usr/bin/sarnivo-cli" sources)
built=$("$build/src/cli/sarnivo-cli" sources)
[[ -n $installed && $installed == "$built" ]] || {
  echo "installed sarnivo-cli sources differs from the build's:" >&2
  diff <(echo "$built") <(echo "$installed") >&2 || true
  exit 1
}
echo "$installed" | head -n 3
echo "installed sarnivo-cli runs: $(echo "$installed" | wc -l) sources"
