#!/usr/bin/env bash
# Installs the built package on a clean Debian 12 as a user would, with
# `apt-get install ./kelvorin_*.deb` resolving its dependencies from
# Debian's archive, then runs `kelvorin --version` and `kelvorin --help`
# there. The clean system comes from `debootstrap --variant=minbase bookworm`
# once and is kept, untouched, under build/clean-root/base; each run copies
# it to a throw-away root, and the archives apt fetched are kept beside it so
# that a second run downloads nothing new. Needs root (chroot, debootstrap).
#   MIRROR (default http://deb.debian.org/debian)
set -euo pipefail
cd "$(dirname "$0")/../.."
mirror=${MIRROR:-http://deb.debian.org/debian}
cache=build/clean-root
base=$cache/base
archives=$cache/archives
fail() { echo "install-test: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root for debootstrap and chroot"
command -v debootstrap > /dev/null || fail "debootstrap is missing (make setup installs it)"

deb=$(scripts/deb.sh)
version=$(sed -n 's/^project(kelvorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

if [ ! -f "$base/.complete" ]; then
  echo "install-test: debootstrap bookworm into $base (once)"
  rm -rf "$base"
  mkdir -p "$cache/debootstrap-debs"
  debootstrap --variant=minbase --cache-dir="$PWD/$cache/debootstrap-debs" bookworm "$base" "$mirror" \
    > "$cache/debootstrap.log" 2>&1 || { tail -20 "$cache/debootstrap.log" >&2; fail "debootstrap failed"; }
  # The updates and security suites, as a Debian 12 installed today has them.
  cat > "$base/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
SOURCES
  touch "$base/.complete"
fi

root=$(mktemp -d "$PWD/$cache/root.XXXXXX")
cleanup() { rm -rf "$root"; }
trap cleanup EXIT
cp -a "$base/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$archives" "$root/tmp/package"
cp "$deb" "$root/tmp/package/"
# Linked, not copied: the root is on the same file system as the cache.
find "$archives" -name '*.deb' -exec ln -f {} "$root/var/cache/apt/archives/" \;

# Its own mount and process namespaces: /proc for the package scripts, gone
# with the last process, whatever happens.
in_root() {
  unshare --mount --pid --fork --mount-proc="$root/proc" \
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
in_root apt-get update -qq > "$cache/apt.log" 2>&1 || { tail "$cache/apt.log" >&2; fail "apt-get update failed in the clean root"; }
in_root apt-get install -y -qq --no-install-recommends "/tmp/package/$(basename "$deb")" >> "$cache/apt.log" 2>&1 \
  || { tail -20 "$cache/apt.log" >&2; fail "apt-get could not install the package in the clean root"; }
find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec ln -f {} "$archives/" \;

[ "$(in_root dpkg-query -W -f='${Status}' kelvorin)" = "install ok installed" ] || fail "kelvorin is not installed"
in_root dpkg --verify kelvorin || fail "the installed files differ from the package's md5sums"
said=$(in_root kelvorin --version) || fail "kelvorin --version failed in the clean root"
[ "$said" = "kelvorin $version" ] || fail "kelvorin --version says: $said"
help=$(in_root kelvorin --help) || fail "kelvorin --help failed in the clean root"
grep -q '^使い方:' <<< "$help" || fail "kelvorin --help says: $help"
grep -q -- '--merge LOCAL BASE REMOTE --output MERGED' <<< "$help" || fail "the help lacks the merge form"
packages=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
echo "install-test: kelvorin $version installed with its dependencies on a clean Debian 12 ($packages packages) and answered --version and --help"
