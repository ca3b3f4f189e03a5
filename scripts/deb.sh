#!/usr/bin/env bash
# Builds build/kelvorin_VERSION_ARCH.deb with dpkg-deb. Its dependencies are
# the packages that hold the shared libraries the executable links directly.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${KELVORIN_PROGRAM:-build/native/kelvorin}
version=$(sed -n 's/^project(kelvorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" PREFIX=/usr KELVORIN_PROGRAM="$program" scripts/install.sh > /dev/null
# Debug information stays in the build; the package carries the program only.
strip --strip-debug --strip-unneeded "$stage/usr/bin/kelvorin"

# Each directly linked library, resolved the way the loader does, to the
# package that owns it and the version installed here.
depends=()
while read -r lib; do
  path=$(ldd "$program" | awk -v l="$lib" '$1 == l { print $3 }')
  [ -n "$path" ] || { echo "deb: cannot resolve $lib" >&2; exit 1; }
  real=$(readlink -f "$path")
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$real" 2>/dev/null || true)
  [ -n "$owner" ] || { echo "deb: no package owns $path" >&2; exit 1; }
  pkg=${owner%%:*}
  pkg=${pkg%%,*}
  ver=$(dpkg-query -W -f='${Version}' "$pkg")
  depends+=("$pkg (>= ${ver%%-*})")
done < <(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
deps=$(printf '%s\n' "${depends[@]}" | sort -u | paste -sd, | sed 's/,/, /g')

size=$(du -sk "$stage" | cut -f1)
mkdir -p "$stage/DEBIAN"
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
 kelvorin compares two texts or files, very large text files, folders,
 spreadsheets, documents, images and media, and shows their differences
 side by side. Everything happens on the user's machine.
CONTROL
out=build/kelvorin_${version}_${arch}.deb
mkdir -p build
dpkg-deb --root-owner-group --build "$stage" "$out" > /dev/null
echo "$out"
