#!/usr/bin/env bash
# Installs the built program with its desktop entry, icons and AppStream
# metadata: PREFIX (default /usr/local) below DESTDIR (default empty).
set -euo pipefail
cd "$(dirname "$0")/.."
PREFIX=${PREFIX:-/usr/local}
DESTDIR=${DESTDIR:-}
program=${KELVORIN_PROGRAM:-build/native/kelvorin}
id=dev.kelvorin.Workbench
if [ ! -x "$program" ]; then
  echo "install: $program is missing; run make native first" >&2
  exit 1
fi
version=$(sed -n 's/^project(kelvorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
root="$DESTDIR$PREFIX"

install -Dm755 "$program" "$root/bin/kelvorin"
install -Dm644 "packaging/$id.desktop" "$root/share/applications/$id.desktop"
install -d "$root/share/metainfo"
sed "s/@VERSION@/$version/" "packaging/$id.metainfo.xml" > "$root/share/metainfo/$id.metainfo.xml"
chmod 644 "$root/share/metainfo/$id.metainfo.xml"
for icon in packaging/icons/*x*.png; do
  size=$(basename "$icon" .png)
  install -Dm644 "$icon" "$root/share/icons/hicolor/$size/apps/$id.png"
done
install -Dm644 public/brand/logo.svg "$root/share/icons/hicolor/scalable/apps/$id.svg"
echo "installed kelvorin $version into $root"
