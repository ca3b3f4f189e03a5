#!/usr/bin/env bash
# Installs the built program, stripped, with its manual pages, copyright and
# changelog, desktop entry, icons and AppStream metadata: PREFIX (default
# /usr/local) below DESTDIR (default empty). The debug information stays in
# the build, in kelvorin.debug beside the program, which the installed
# executable names for a debugger.
set -euo pipefail
umask 022
cd "$(dirname "$0")/.."
PREFIX=${PREFIX:-/usr/local}
DESTDIR=${DESTDIR:-}
program=${KELVORIN_PROGRAM:-build/native/kelvorin}
built=$(dirname "$program")
desktop_id=dev.kelvorin.Workbench
component=dev.kelvorin.workbench
fail() { echo "install: $*" >&2; exit 1; }
[ -x "$program" ] || fail "$program is missing; run make native first"
for page in "$built/man/kelvorin.1" "$built/man/ja/kelvorin.1"; do
  [ -f "$page" ] || fail "$page is missing; run make native first"
done
# The list of what the bundle holds sits beside the view layer the program embeds.
view=$(sed -n 's/^KELVORIN_VIEW_DIR:PATH=//p' "$built/CMakeCache.txt" 2>/dev/null || true)
sources=${view:-build/view}-sources
[ -d "$sources" ] || fail "$sources is missing; build the view layer again (make native)"
version=$(sed -n 's/^project(kelvorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
root="$DESTDIR$PREFIX"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Generated first, so that a failure leaves nothing half installed.
/usr/bin/python3 packaging/copyright.py "$sources" > "$work/copyright"
/usr/bin/python3 packaging/changelog.py "packaging/$component.metainfo.xml" | gzip -9n > "$work/changelog.gz"
gzip -9nc "$built/man/kelvorin.1" > "$work/kelvorin.1.gz"
gzip -9nc "$built/man/ja/kelvorin.1" > "$work/kelvorin.ja.1.gz"
cp "$program" "$work/kelvorin"
if grep -q '\.debug_info' <<< "$(readelf -SW "$program")"; then
  objcopy --only-keep-debug --compress-debug-sections "$program" "$built/kelvorin.debug"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$work/kelvorin"
  objcopy --add-gnu-debuglink="$built/kelvorin.debug" "$work/kelvorin"
else
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$work/kelvorin"
fi

doc="$root/share/doc/kelvorin"
install -d -m755 "$root/bin" "$root/share/applications" "$root/share/metainfo" "$doc" \
  "$root/share/man/man1" "$root/share/man/ja/man1"
install -m755 "$work/kelvorin" "$root/bin/kelvorin"
install -m644 "$work/kelvorin.1.gz" "$root/share/man/man1/kelvorin.1.gz"
install -m644 "$work/kelvorin.ja.1.gz" "$root/share/man/ja/man1/kelvorin.1.gz"
install -m644 "$work/copyright" "$doc/copyright"
install -m644 "$work/changelog.gz" "$doc/changelog.gz"
install -m644 "packaging/$desktop_id.desktop" "$root/share/applications/$desktop_id.desktop"
install -m644 "packaging/$component.metainfo.xml" "$root/share/metainfo/$component.metainfo.xml"
for icon in packaging/icons/*x*.png; do
  size=$(basename "$icon" .png)
  install -d -m755 "$root/share/icons/hicolor/$size/apps"
  install -m644 "$icon" "$root/share/icons/hicolor/$size/apps/$desktop_id.png"
done
install -d -m755 "$root/share/icons/hicolor/scalable/apps"
install -m644 public/brand/logo.svg "$root/share/icons/hicolor/scalable/apps/$desktop_id.svg"
echo "installed kelvorin $version into $root"
