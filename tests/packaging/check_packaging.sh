#!/usr/bin/env bash
# Checks what `make install` and `make deb` lay out: the desktop entry and the
# AppStream metadata pass their validators, the icons sit in the hicolor
# theme, the executable is stripped with its debug information kept in the
# build, the manual pages say what --help says, the copyright file names
# every package of the bundle, and the package passes `lintian --pedantic`
# with no tag but those its overrides justify, and installs.
set -euo pipefail
cd "$(dirname "$0")/../.."
id=dev.kelvorin.Workbench
component=dev.kelvorin.workbench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "packaging: $*" >&2; exit 1; }
version=$(sed -n 's/^project(kelvorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

tests/packaging/copyright_generator_test.sh
DESTDIR="$work/dest" PREFIX=/usr scripts/install.sh > /dev/null
share="$work/dest/usr/share"
bin="$work/dest/usr/bin/kelvorin"
[ -x "$bin" ] || fail "the executable is not installed"
desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$share/metainfo/$component.metainfo.xml" > /dev/null \
  || fail "the AppStream metadata does not validate"
appstreamcli validate-tree --no-net --pedantic "$work/dest" > "$work/tree.txt" 2>&1 \
  || { cat "$work/tree.txt" >&2; fail "the installed AppStream tree does not validate"; }
# Addresses, not paths: the desktop hands files as file:// and share links as kelvorin://.
grep -q '^Exec=kelvorin %U$' "$share/applications/$id.desktop" || fail "Exec line"
grep -q '^MimeType=.*x-scheme-handler/kelvorin;' "$share/applications/$id.desktop" \
  || fail "the kelvorin:// scheme is not registered"
grep -q '^Comment\[ja\]=' "$share/applications/$id.desktop" || fail "no Japanese comment"
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
  [ -f "$share/icons/hicolor/$size/apps/$id.png" ] || fail "no $size icon"
  got=$(/usr/bin/python3 -c "from PIL import Image; print('%dx%d' % Image.open('$share/icons/hicolor/$size/apps/$id.png').size)")
  [ "$got" = "$size" ] || fail "the $size icon is $got"
done
[ -f "$share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"

# AppStream: a lower-case id that still answers to the old one, the notes of
# this release first, and a screenshot with a Japanese caption.
meta="$share/metainfo/$component.metainfo.xml"
/usr/bin/python3 - "$meta" "$version" "$id" <<'PY' || fail "the AppStream metadata lacks what it must say"
import sys, xml.etree.ElementTree as ET
meta, version, old_id = sys.argv[1:]
root = ET.parse(meta).getroot()
lang = "{http://www.w3.org/XML/1998/namespace}lang"
assert root.findtext("id") == root.findtext("id").lower(), "upper-case id"
assert old_id in [e.text for e in root.iter("id") if e is not root.find("id")], "old id not provided"
assert root.find("launchable").text == old_id + ".desktop", "launchable"
first = root.find("releases/release")
assert first.get("version") == version, f"first release {first.get('version')} is not {version}"
assert first.find("description/ul/li") is not None, "no release notes"
assert any(c.get(lang) == "ja" for c in root.iter("caption")), "no Japanese caption"
PY

# Stripped, with the debug information in the build and named by the program.
sections=$(readelf -SW "$bin")
for section in .symtab .debug_info .comment; do
  if grep -qF " $section " <<< "$sections"; then fail "the installed program has $section"; fi
done
grep -qF ' .gnu_debuglink ' <<< "$sections" || fail "the installed program names no debug file"
grep -qF ' .debug_info ' <<< "$(readelf -SW build/native/kelvorin.debug 2> /dev/null)" || fail "no debug information in build/native/kelvorin.debug"
[ "$(stat -c %s "$bin")" -lt "$(stat -c %s build/native/kelvorin)" ] || fail "the installed program is not smaller"

# Hardened: a position-independent executable, relocations read-only and
# bound at start-up, and the checked variants of the C library's buffer functions.
grep -q 'Type: *DYN' <<< "$(readelf -hW "$bin")" || fail "the program is not position-independent"
grep -q 'FLAGS.*BIND_NOW' <<< "$(readelf -dW "$bin")" || fail "the program is not linked with -z now"
grep -q 'GNU_RELRO' <<< "$(readelf -lW "$bin")" || fail "the program is not linked with -z relro"
grep -q '__[a-z]*_chk@' <<< "$(readelf --dyn-syms -W "$bin")" || fail "the program uses no fortified functions"

# The manual pages render without a warning and list exactly the options and
# the launch forms that the installed program's --help lists.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --help)
help_options=$(sed -n 's/^  \(--[a-z-]*\).*/\1/p' <<< "$help" | sort -u)
[ -n "$help_options" ] || fail "--help lists no options"
for page in man/man1 man/ja/man1; do
  file="$share/$page/kelvorin.1.gz"
  [ -f "$file" ] || fail "no $page/kelvorin.1.gz"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2> "$work/man.err" | col -bx)
  [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "$page/kelvorin.1 has warnings"; }
  man_options=$(sed -n '/^\(OPTIONS\|オプション\)$/,/^[^ ]/s/^       \(--[a-z-]*\).*/\1/p' <<< "$rendered" | sort -u)
  [ "$man_options" = "$help_options" ] || fail "$page/kelvorin.1 lists $(echo $man_options), --help $(echo $help_options)"
  grep -qF "kelvorin $version" <<< "$rendered" || fail "$page/kelvorin.1 is not of version $version"
done
# The git set-up the pages show is the README's, line for line.
en=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$share/man/man1/kelvorin.1.gz" | col -bx)
[ "$(sed -n 's/^ *\(git config .*\)$/\1/p' <<< "$en")" = "$(sed -n 's/^\(git config .*\)$/\1/p' README.md)" ] \
  || fail "the manual page's git set-up differs from the README's"
ja=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$share/man/ja/man1/kelvorin.1.gz" | col -bx)
while IFS= read -r line; do
  form=$(sed -E 's/^  (kelvorin( [^ ]+)*)( {2,}.*)?$/\1/' <<< "$line")
  grep -qF -- "$form" <<< "$ja" || fail "the Japanese manual page lacks \"$form\""
done < <(sed -n '/^使い方:/,/^$/p' <<< "$help" | grep '^  kelvorin')

# The copyright file names each npm package that the bundle holds files of
# (counted here from the build's lists on their own) and no other.
copyright="$share/doc/kelvorin/copyright"
bundled=$(cat build/view-sources/*.json | sed -n 's/^ *"\(node_modules\/.*\)",\{0,1\}$/\1/p' \
  | sed -E 's#^((node_modules/(@[^/]+/)?[^/]+)(/node_modules/(@[^/]+/)?[^/]+)*).*#\1#' | sort -u)
listed=$(sed -n 's#^Files: \(node_modules/.*\)/\*$#\1#p' "$copyright" | grep -v '/cmaps$' | sort -u)
[ -n "$bundled" ] || fail "no list of the bundle's files"
[ "$bundled" = "$listed" ] || fail "copyright and bundle differ: $(diff <(echo "$bundled") <(echo "$listed") | grep '^[<>]' | head -5 | tr '\n' ' ')"
grep -q '^Files: node_modules/vitest/' "$copyright" && fail "a test-only package is in the copyright file"
grep -q '^Files: node_modules/pdfjs-dist/cmaps/\*$' "$copyright" || fail "the CMaps have no entry"
for font in FoxitSymbol FoxitDingbats; do
  grep -qE "^(Files:)? node_modules/pdfjs-dist/standard_fonts/$font.pfb$" "$copyright" || fail "the standard font $font has no entry"
done
for font in Inter JetBrainsMono; do
  grep -q "^Files: public/fonts/$font\*$" "$copyright" || fail "the $font fonts have no entry"
done
grep -q '^Files: usr/include/nlohmann/\*$' "$copyright" || fail "the compiled-in JSON library has no entry"
[ "$(zcat "$share/doc/kelvorin/changelog.gz" | sed -n 1p)" = "kelvorin ($version) unstable; urgency=medium" ] || fail "the changelog does not start with $version"

deb=$(scripts/deb.sh)
control=$(dpkg-deb -f "$deb" Depends)
[ -n "$control" ] || fail "the package has no dependencies"
if grep -q -- '-dev' <<< "$control"; then fail "a build package among the dependencies: $control"; fi
grep -q 'libwebkit2gtk-4.1-0' <<< "$control" || fail "the web engine is not a dependency: $control"
modes=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" || $2 != "root/root"')
[ -z "$modes" ] || fail "entries not 0755 root/root: $modes"

# Every tag lintian finds, down to pedantic and informational ones, fails
# here unless the package's overrides justify it.
lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning,info,pedantic \
  "$deb" > "$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt" >&2; fail "lintian found problems"; }

# Installed into a throw-away root (its dependencies live on this system, not there).
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" > /dev/null 2>&1 \
  || fail "dpkg could not install the package"
[ -x "$root/usr/bin/kelvorin" ] || fail "the installed package has no executable"
grep -q '^Status: install ok installed' <<< "$(dpkg --root="$root" -s kelvorin)" || fail "not installed"
dpkg --root="$root" --verify kelvorin || fail "the installed files differ from the package's md5sums"
# The installed program runs with this system's libraries; --version needs no display.
said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/kelvorin" --version) \
  || fail "the installed program did not answer --version"
[ "$said" = "kelvorin $version" ] || fail "the installed program says: $said"
echo "packaging: install layout, validators, manual pages, copyright, lintian and package are in order"
