#!/usr/bin/env bash
# The copyright generator on a small source tree of its own: it lists the
# bundled packages (a nested one too) with their holders and licences, a data
# folder under its own licence, a font beside its licence, and nothing that
# was not bundled; and it refuses, naming the file, whatever it cannot account
# for.
set -euo pipefail
cd "$(dirname "$0")/../.."
generator=$PWD/packaging/copyright.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "copyright-test: $*" >&2; exit 1; }

tree=$work/tree
mit() { printf 'MIT License\n\nCopyright (c) %s\n\nPermission is hereby granted, free of charge, to any person.\n' "$1"; }
make_tree() {
  rm -rf "$tree"
  mkdir -p "$tree/packaging" "$tree/public/fonts" "$tree/sources" \
    "$tree/node_modules/alpha" "$tree/node_modules/beta/node_modules/gamma" \
    "$tree/node_modules/delta" "$tree/node_modules/pdf/cmaps"
  cp packaging/LICENSE "$tree/packaging/LICENSE"
  printf 'font' > "$tree/public/fonts/Sans-Regular.otf"
  printf 'SIL OPEN FONT LICENSE Version 1.1\nCopyright 2019 The Sans Authors\n' > "$tree/public/fonts/LICENSE-Sans.txt"
  mit "2020 Alpha Person" > "$tree/node_modules/alpha/LICENSE"
  # The year on one line, the holder on the next.
  printf 'ISC License\n\nCopyright (C) 2021\n  Gamma Person\n\nPermission to use, copy, modify, and/or distribute this software.\n' \
    > "$tree/node_modules/beta/node_modules/gamma/LICENSE.md"
  mit "2022 Delta Person" > "$tree/node_modules/delta/LICENSE"
  # A dual licence whose file carries the second licence in full, which Debian ships.
  { mit "2023 Pdf Person"; printf '\n                                 Apache License\n                           Version 2.0, January 2004\n\n   TERMS AND CONDITIONS\n'; } \
    > "$tree/node_modules/pdf/LICENSE"
  printf 'bcmap' > "$tree/node_modules/pdf/cmaps/Japan.bcmap"
  mkdir -p "$tree/node_modules/beta/node_modules/gamma/lib" "$tree/node_modules/pdf/build" \
    "$tree/node_modules/epsilon"
  for f in alpha/index.js beta/node_modules/gamma/lib/g.js pdf/build/pdf.mjs; do
    printf 'code' > "$tree/node_modules/$f"
  done
  # No holder in the licence nor in the metadata: the bundled file's header names it.
  printf 'Permission is hereby granted, free of charge, to any person.\n' > "$tree/node_modules/epsilon/LICENSE"
  printf '/*\n * Copyright 2024 Epsilon Foundation\n */\ncode\n' > "$tree/node_modules/epsilon/e.js"
  printf 'Copyright 1990-2009 Adobe Systems Incorporated.\nRedistribution and use in source and binary forms.\nNeither the name of Adobe nor the names.\n' \
    > "$tree/node_modules/pdf/cmaps/LICENSE"
  cat > "$tree/package-lock.json" <<'LOCK'
{"packages": {
  "": {"name": "fixture"},
  "node_modules/alpha": {"version": "1.0.0", "license": "MIT"},
  "node_modules/beta/node_modules/gamma": {"version": "2.0.0", "license": "ISC"},
  "node_modules/delta": {"version": "3.0.0", "license": "MIT", "dev": true},
  "node_modules/pdf": {"version": "4.0.0", "license": "(MIT OR Apache-2.0)"},
  "node_modules/epsilon": {"version": "5.0.0", "license": "MIT"}
}}
LOCK
  cat > "$tree/sources/page-main.json" <<'LIST'
["node_modules/alpha/index.js", "node_modules/beta/node_modules/gamma/lib/g.js",
 "node_modules/pdf/build/pdf.mjs", "node_modules/pdf/cmaps/Japan.bcmap", "node_modules/epsilon/e.js"]
LIST
}
generate() { KELVORIN_SOURCE_ROOT="$tree" /usr/bin/python3 "$generator" "$tree/sources"; }

make_tree
generate > "$work/copyright" || fail "the generator failed on a sound tree"
/usr/bin/python3 - "$work/copyright" <<'PY' || fail "the generated file says the wrong thing"
import sys
text = open(sys.argv[1]).read()
paragraphs = {}
for p in text.split("\n\n"):
    fields, last = {}, None
    for line in p.splitlines():
        if line.startswith(" ") and last:
            fields[last] += "\n" + line[1:]
        elif ":" in line:
            last, value = line.split(":", 1)
            fields[last] = value.strip()
    if "Files" in fields:
        paragraphs[fields["Files"]] = fields
def check(files, holder, licence):
    p = paragraphs.get(files)
    assert p, f"no paragraph for {files}: {sorted(paragraphs)}"
    assert p["Copyright"] == holder, f"{files}: {p['Copyright']!r}"
    assert p["License"].split("\n")[0] == licence, f"{files}: {p['License'].splitlines()[0]!r}"
assert text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
assert list(paragraphs)[0] == "*", "the program's own paragraph must come first"
check("*", "2026 kelvorin developers", "LicenseRef-proprietary")
check("node_modules/alpha/*", "2020 Alpha Person", "MIT")
check("node_modules/beta/node_modules/gamma/*", "2021 Gamma Person", "ISC")
check("node_modules/pdf/*", "2023 Pdf Person", "MIT or Apache-2.0")
check("node_modules/epsilon/*", "2024 Epsilon Foundation", "MIT")
dual = paragraphs["node_modules/pdf/*"]["License"]
assert "Permission is hereby granted" in dual, dual
assert "/usr/share/common-licenses/Apache-2.0" in dual and "January 2004" not in dual, dual
check("node_modules/pdf/cmaps/*", "1990-2009 Adobe Systems Incorporated.", "BSD-3-Clause")
check("public/fonts/Sans*", "2019 The Sans Authors", "OFL-1.1")
check("usr/include/nlohmann/*", paragraphs["usr/include/nlohmann/*"]["Copyright"], "Expat")
assert not any("delta" in f for f in paragraphs), "a package outside the bundle is listed"
PY

# Each thing the generator cannot account for, and the words it must say.
while IFS='|' read -r what change expected; do
  make_tree
  (cd "$tree" && eval "$change")
  if generate > /dev/null 2> "$work/err"; then fail "$what: the generator did not refuse"; fi
  grep -qF -- "$expected" "$work/err" || fail "$what: it said $(cat "$work/err")"
done <<'CASES'
a bundled package missing from the lock file|sed -i 's#"node_modules/alpha"#"node_modules/alphabet"#' package-lock.json|node_modules/alpha/index.js is in the bundle but its package is not in package-lock.json
a package with no licence file|rm node_modules/alpha/LICENSE|node_modules/alpha (MIT) has no licence file
a package whose lock entry names no licence|sed -i 's#"version": "1.0.0", "license": "MIT"#"version": "1.0.0"#' package-lock.json|node_modules/alpha names no licence
a font with no licence beside it|printf x > public/fonts/Mono-Bold.ttf|public/fonts/Mono-Bold.ttf has no licence beside it
a data licence the generator cannot read|printf 'Some terms.\n' > node_modules/pdf/cmaps/LICENSE|cannot tell the licence of node_modules/pdf/cmaps/LICENSE
no list of the page's bundle|mv sources/page-main.json sources/worker-main.json|holds no list of the page's bundle
a bundled file gone from node_modules since the build|rm node_modules/alpha/index.js|node_modules/alpha/index.js is in the bundle but not in node_modules
CASES
echo "copyright-test: the generator lists what is bundled and refuses what it cannot account for"
