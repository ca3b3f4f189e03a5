#!/usr/bin/python3
"""Writes the machine-readable copyright file of the installed program.

Every third-party work the program carries is listed from what was actually
built, never by hand: the npm packages whose files went into the bundle (the
lists the build writes under build/view-sources, joined with package-lock.json
for versions and licences and with each package's own licence files for the
texts), data files inside a package that carry a licence of their own (the
PDF library's CMaps and standard fonts), the fonts in public/ beside their
licences, and the header-only JSON library compiled into the executable.

    copyright.py VIEW_SOURCES_DIR > copyright
"""

import json
import os
import re
import sys
from collections import defaultdict

# The source tree: this file's, or another one for the generator's own tests.
ROOT = os.environ.get("KELVORIN_SOURCE_ROOT") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LICENCE_FILE = re.compile(r"(?i)^(licen[cs]e|copying)([._-].*)?$")
NOTICE_FILE = re.compile(r"(?i)^notice([._-].*)?$")
COMMON_LICENCES = "/usr/share/common-licenses"
# Licences whose full text Debian systems carry, by the heading their full
# text starts with; the file refers to that copy instead.
FULL_TEXTS = {
    "Apache-2.0": (r"^\s*Apache License\s*\n\s*Version 2\.0, January 2004", "Apache-2.0"),
    "GPL-3.0-or-later": (r"^\s*GNU GENERAL PUBLIC LICENSE\s*\n\s*Version 3, 29 June 2007", "GPL-3"),
    "MPL-2.0": (r"^\s*Mozilla Public License,? [Vv]ersion 2\.0\s*$", "MPL-2.0"),
}
# Debian's copyright files' short names that differ from SPDX's.
DEBIAN_NAMES = {"Apache-2": "Apache-2.0", "GPL-3+": "GPL-3.0-or-later", "Expat": "MIT"}
# What a licence file says when no package metadata names it.
CLASSIFY = [
    ("OFL-1.1", ("SIL OPEN FONT LICENSE", "Version 1.1")),
    ("Apache-2.0", ("Apache License", "Version 2.0")),
    ("BSD-3-Clause", ("Redistribution and use", "Neither the name")),
    ("BSD-2-Clause", ("Redistribution and use",)),
    ("MIT", ("Permission is hereby granted, free of charge",)),
    ("ISC", ("Permission to use, copy, modify, and/or distribute",)),
]
# The C++ libraries compiled into the executable rather than linked.
COMPILED_IN = {"nlohmann-json3-dev": ("usr/include/nlohmann/*", ("*", "include/"))}


def fail(message):
    sys.stderr.write(f"copyright: {message}\n")
    sys.exit(1)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def dep5_licence(spdx):
    """An SPDX expression in the copyright format's words: "A OR B" is "A or B"."""
    words = spdx.replace("(", " ").replace(")", " ").split()
    return " ".join(w.lower() if w in ("OR", "AND", "WITH") else w for w in words)


def classify(text, where):
    for name, needles in CLASSIFY:
        if all(n in text for n in needles):
            return name
    fail(f"cannot tell the licence of {where}")


def holders(text):
    """The copyright lines of a licence text, without the word itself."""
    found = []
    lines = text.splitlines()
    for at, line in enumerate(lines):
        line = re.sub(r"^[\s#/*%!;-]*(Copyright:)?\s*", "", line).strip()
        if re.search(r"(?i)<(year|name|dates|copyright)|\[yyyy\]|\[name", line):
            continue  # a licence's template line, not a holder
        named = re.match(r"(?:Copyright|COPYRIGHT)(?:\s*(?:\([cC]\)|©))?\s+([0-9A-Z].*)", line) or \
            re.match(r"(?:\([cC]\)|©)\s*(\d{4}.*)", line)
        if not named:
            continue
        holder = re.sub(r"(?i)^(\(c\)\s*|©\s*)+", "", named.group(1)).strip()
        if re.fullmatch(r"[\d\s,-]+", holder) and at + 1 < len(lines):
            holder += " " + lines[at + 1].strip()  # the year on one line, the holder on the next
        holder = re.sub(r"(?i)[\s,.]*all rights reserved\.?$", "", holder).strip()
        if holder and holder not in found:
            found.append(holder)
    return found


def licence_text(spdx_words, text):
    """The text to show: what precedes a full licence text that Debian already
    ships (a dual-licence notice, the other licence's text), then a reference
    to Debian's copy of it."""
    for spdx, (heading, common) in FULL_TEXTS.items():
        found = re.search(heading, text, re.M)
        if spdx in spdx_words.split() and found:
            before = text[: found.start()].rstrip(" \t\n-=#*")
            reference = (f"On Debian systems the full text of the {spdx} licence is in "
                         f"{COMMON_LICENCES}/{common}.")
            return f"{before}\n\n{reference}" if before.strip() else reference
    return text


def field(name, lines):
    lines = [l for l in lines if l]
    return f"{name}: {lines[0]}\n" + "".join(f" {l}\n" for l in lines[1:])


def body(text):
    out = []
    for line in text.strip("\n").splitlines():
        line = line.rstrip().replace("\t", "    ")
        out.append(f" {line}" if line.strip() else " .")
    return "\n".join(out) + "\n"


def paragraph(files, copyright_lines, licence, text, comment=None):
    out = field("Files", files)
    out += field("Copyright", copyright_lines or ["the authors named in the licence below"])
    out += f"License: {licence}\n" + body(text)
    if comment:
        out += field("Comment", [comment])
    return out


def dep5(text):
    """The paragraphs of a machine-readable copyright file, as dictionaries."""
    parsed = []
    for p in (p for p in text.split("\n\n") if p.strip()):
        fields, last = {}, None
        for line in p.splitlines():
            if line[:1] in (" ", "\t") and last:
                fields[last] += "\n" + line[1:]
            elif ":" in line:
                last, value = line.split(":", 1)
                fields[last] = value.strip()
        parsed.append(fields)
    return parsed


def is_dep5(text):
    return text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/")


def from_dep5(text, where, wanted=("*",)):
    """Copyright lines, licence and licence text of the upstream work a copyright file describes."""
    parsed = dep5(text)
    lines, licences, inline = [], [], {}
    for fields in parsed:
        if "Files" in fields and any(f == "*" or any(f.startswith(w) for w in wanted if w != "*")
                                     for f in fields["Files"].split()):
            lines += [l.strip() for l in fields.get("Copyright", "").splitlines()
                      if l.strip() and l.strip() not in lines]
            name, _, given = fields["License"].partition("\n")
            if given.strip():
                inline[name] = given
            if name not in licences:
                licences.append(name)
    if len(licences) != 1:
        fail(f"{where}: expected one licence for the work, found {licences}")
    licence = licences[0]
    texts = []
    for name in re.split(r"\s+(?:and|or)\s+", licence.replace("(", "").replace(")", "")):
        text_of = [name, inline[name]] if name in inline else next(
            (f["License"].split("\n", 1) for f in parsed
             if "Files" not in f and f.get("License", "").split("\n")[0] == name), None)
        if not text_of or len(text_of) < 2:
            fail(f"{where} has no text of {name}")
        decoded = "\n".join("" if l.strip() == "." else l for l in text_of[1].splitlines())
        texts.append(licence_text(DEBIAN_NAMES.get(name, name), decoded))
    return lines, licence, "\n\n".join(texts)


def licence_files(folder):
    return sorted(n for n in os.listdir(folder) if LICENCE_FILE.match(n) or NOTICE_FILE.match(n))


def governing_licence(path, package_dir):
    """A licence file beside a data file, below its package's root, that governs it alone."""
    folder = os.path.dirname(path)
    while len(folder) > len(package_dir):
        names = [n for n in licence_files(os.path.join(ROOT, folder)) if LICENCE_FILE.match(n)]
        if len(names) == 1:
            return os.path.join(folder, names[0])
        base = os.path.basename(path).lower()
        named = [n for n in names if base.startswith(re.sub(r"(?i)^licen[cs]e[._-]", "", n).split(".")[0].lower())]
        if len(named) == 1:
            return os.path.join(folder, named[0])
        if names:
            fail(f"{path}: none of {', '.join(names)} in {folder} names it")
        folder = os.path.dirname(folder)
    return None


def bundled_files(sources):
    lists = sorted(n for n in os.listdir(sources) if n.endswith(".json"))
    if not any(n.startswith("page-") for n in lists):
        fail(f"{sources} holds no list of the page's bundle; build the view layer again")
    files = set()
    for name in lists:
        with open(os.path.join(sources, name)) as f:
            files.update(json.load(f))
    return sorted(files)


def author(key):
    """The author a package's own metadata names, when its licence names no holder."""
    try:
        with open(os.path.join(ROOT, key, "package.json")) as f:
            value = json.load(f).get("author")
    except (OSError, ValueError):
        return None
    if isinstance(value, dict):
        value = value.get("name")
    return [value.strip()] if isinstance(value, str) and value.strip() else None


def header_holders(paths):
    """The holders the licence header of a bundled file names, for a package
    whose licence file and metadata name none."""
    for path in paths:
        try:
            with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                found = holders(f.read(4096))
        except (IsADirectoryError, FileNotFoundError):
            continue
        if found:
            return found
    return None


def npm_paragraphs(sources):
    with open(os.path.join(ROOT, "package-lock.json")) as f:
        lock = json.load(f)["packages"]
    by_package = defaultdict(list)
    for path in bundled_files(sources):
        parts = path.rstrip("/").split("/")
        keys = ["/".join(parts[:i]) for i in range(2, len(parts) + 1)]
        key = next((k for k in reversed(keys) if k in lock), None)
        if key is None:
            fail(f"{path} is in the bundle but its package is not in package-lock.json")
        if not path.endswith("/") and not os.path.exists(os.path.join(ROOT, path)):
            fail(f"{path} is in the bundle but not in node_modules; build the view layer again")
        by_package[key].append(path)

    out = []
    own_data = defaultdict(list)
    for key in sorted(by_package):
        entry = lock[key]
        name = entry.get("name") or key.rsplit("node_modules/", 1)[1]
        spdx = entry.get("license")
        if not spdx:
            fail(f"{key} names no licence in package-lock.json")
        for path in by_package[key]:
            governing = governing_licence(path, key)
            if governing:
                own_data[governing].append(path)
        texts = [read(os.path.join(ROOT, key, n)) for n in licence_files(os.path.join(ROOT, key))]
        if not texts:
            fail(f"{key} ({spdx}) has no licence file")
        words = dep5_licence(spdx)
        joined = "\n\n".join(licence_text(words, t).strip() for t in texts)
        # The GNU licences' own text names its publisher; that is no holder of the package.
        lines = [h for h in holders("\n".join(texts)) if "Free Software Foundation" not in h]
        lines = lines or author(key) or header_holders(by_package[key]) or [f"the authors of {name}"]
        out.append(paragraph([f"{key}/*"], lines, words, joined,
                             f"npm package {name} {entry.get('version', '')}, in the program's view layer"))

    for governing, paths in sorted(own_data.items()):
        text = read(os.path.join(ROOT, governing))
        folder = os.path.dirname(governing)
        all_files = [n for n in os.listdir(os.path.join(ROOT, folder)) if not LICENCE_FILE.match(n)]
        covered = [p for p in paths if os.path.dirname(p) == folder]
        if len(licence_files(os.path.join(ROOT, folder))) == 1 and len(covered) == len(all_files):
            files = [f"{folder}/*"]
        else:
            files = sorted(paths)
        out.append(paragraph(files, holders(text), classify(text, governing), text,
                             f"data files of the npm package, under a licence of their own ({os.path.basename(governing)})"))
    return out


def public_paragraphs():
    """Files served as they are that come with a licence file beside them (the fonts)."""
    out = []
    for folder, _, names in sorted(os.walk(os.path.join(ROOT, "public"))):
        licences = sorted(n for n in names if LICENCE_FILE.match(n))
        if not licences:
            continue
        rel = os.path.relpath(folder, ROOT)
        for licence in licences:
            stem = re.sub(r"(?i)^licen[cs]e[._-]", "", licence).split(".")[0]
            covered = sorted(n for n in names if n not in licences and n.lower().startswith(stem.lower()))
            if not covered:
                fail(f"{rel}/{licence} names no file beside it")
            text = read(os.path.join(folder, licence))
            if is_dep5(text):
                lines, name, shown = from_dep5(text, f"{rel}/{licence}")
            else:
                lines, name, shown = holders(text), classify(text, licence), text
            out.append(paragraph([f"{rel}/{stem}*"], lines, name, shown, f"from {rel}/{licence}"))
        for n in names:
            if n not in licences and not any(n.lower().startswith(
                    re.sub(r"(?i)^licen[cs]e[._-]", "", l).split(".")[0].lower()) for l in licences):
                fail(f"{rel}/{n} has no licence beside it")
    return out


def compiled_in_paragraphs():
    out = []
    for package, (files, wanted) in COMPILED_IN.items():
        path = f"/usr/share/doc/{package}/copyright"
        if not os.path.exists(path):
            fail(f"{path} is missing; the build needs {package}")
        lines, licence, text = from_dep5(read(path), path, wanted)
        out.append(paragraph([files], lines, licence, text,
                             f"the headers of Debian's {package}, compiled into the executable"))
    return out


def main():
    if len(sys.argv) != 2:
        fail("usage: copyright.py VIEW_SOURCES_DIR")
    own = read(os.path.join(ROOT, "packaging", "LICENSE"))
    head = ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            "Upstream-Name: kelvorin\n"
            "Upstream-Contact: kelvorin developers <dev@kelvorin.invalid>\n"
            "Comment: The third-party works below are listed from the files the program's\n"
            " build actually bundled.\n")
    first = paragraph(["*"], holders(own), "LicenseRef-proprietary", own)
    parts = [head, first] + public_paragraphs() + npm_paragraphs(sys.argv[1]) + compiled_in_paragraphs()
    sys.stdout.write("\n".join(parts))


main()
