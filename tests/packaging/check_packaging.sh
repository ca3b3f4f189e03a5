#!/usr/bin/env bash
# Checks what `make install` and `make deb` lay out: the desktop entry and the
# AppStream metadata pass their validators, the icons sit in the hicolor
# theme, and the package depends on runtime libraries only and installs.
set -euo pipefail
cd "$(dirname "$0")/../.."
id=dev.kelvorin.Workbench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "packaging: $*" >&2; exit 1; }

DESTDIR="$work/dest" PREFIX=/usr scripts/install.sh > /dev/null
share="$work/dest/usr/share"
[ -x "$work/dest/usr/bin/kelvorin" ] || fail "the executable is not installed"
desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$share/metainfo/$id.metainfo.xml" > /dev/null \
  || fail "the AppStream metadata does not validate"
grep -q '^Exec=kelvorin %F$' "$share/applications/$id.desktop" || fail "Exec line"
grep -q '^Comment\[ja\]=' "$share/applications/$id.desktop" || fail "no Japanese comment"
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
  [ -f "$share/icons/hicolor/$size/apps/$id.png" ] || fail "no $size icon"
  got=$(/usr/bin/python3 -c "from PIL import Image; print('%dx%d' % Image.open('$share/icons/hicolor/$size/apps/$id.png').size)")
  [ "$got" = "$size" ] || fail "the $size icon is $got"
done
[ -f "$share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"

deb=$(scripts/deb.sh)
control=$(dpkg-deb -f "$deb" Depends)
[ -n "$control" ] || fail "the package has no dependencies"
if grep -q -- '-dev' <<< "$control"; then fail "a build package among the dependencies: $control"; fi
grep -q 'libwebkit2gtk-4.1-0' <<< "$control" || fail "the web engine is not a dependency: $control"

# Installed into a throw-away root (its dependencies live on this system, not there).
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" > /dev/null 2>&1 \
  || fail "dpkg could not install the package"
[ -x "$root/usr/bin/kelvorin" ] || fail "the installed package has no executable"
dpkg --root="$root" -s kelvorin | grep -q '^Status: install ok installed' || fail "not installed"
# The installed program runs with this system's libraries; --version needs no display.
version=$(sed -n 's/^project(kelvorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/kelvorin" --version) \
  || fail "the installed program did not answer --version"
[ "$said" = "kelvorin $version" ] || fail "the installed program says: $said"
echo "packaging: install layout, validators and package are in order"
