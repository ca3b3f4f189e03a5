#!/usr/bin/env bash
# Builds build/kelvorin_VERSION_ARCH.deb with dpkg-deb from what
# scripts/install.sh lays out under /usr. Its dependencies are those
# dpkg-shlibdeps finds for the executable: each directly linked library's
# package, at the lowest version whose symbols the program uses, so the
# package installs on a plain Debian 12.
set -euo pipefail
umask 022
cd "$(dirname "$0")/.."
program=${KELVORIN_PROGRAM:-build/native/kelvorin}
version=$(sed -n 's/^project(kelvorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
mkdir -m755 "$stage"

DESTDIR="$stage" PREFIX=/usr KELVORIN_PROGRAM="$program" scripts/install.sh > /dev/null

install -d -m755 "$stage/usr/share/lintian/overrides"
install -m644 packaging/lintian-overrides "$stage/usr/share/lintian/overrides/kelvorin"

# dpkg-shlibdeps reads a source package's control file; a minimal one will do.
mkdir -p "$work/src/debian"
printf 'Source: kelvorin\n\nPackage: kelvorin\nArchitecture: any\n' > "$work/src/debian/control"
deps=$(cd "$work/src" && dpkg-shlibdeps -O --warnings=0 -e"$stage/usr/bin/kelvorin" 2> "$work/shlibdeps.log") \
  || { cat "$work/shlibdeps.log" >&2; echo "deb: dpkg-shlibdeps failed" >&2; exit 1; }
deps=${deps#shlibs:Depends=}
[ -n "$deps" ] || { echo "deb: no dependencies found for the program" >&2; exit 1; }

size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
mkdir -m755 "$stage/DEBIAN"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: kelvorin
Version: $version
Architecture: $arch
Maintainer: kelvorin developers <dev@kelvorin.invalid>
Installed-Size: $size
Depends: $deps
Recommends: git, gstreamer1.0-plugins-good, gstreamer1.0-libav
Section: devel
Priority: optional
Homepage: https://kelvorin.invalid/
Description: comparison workbench for texts, files, folders and documents
 This desktop program compares two texts or files, very large text files,
 folders, spreadsheets, documents, images and media, and shows their
 differences side by side. Everything happens on the user's machine.
CONTROL
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
out=build/kelvorin_${version}_${arch}.deb
mkdir -p build
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" > /dev/null
echo "$out"
