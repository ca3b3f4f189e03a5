#!/usr/bin/python3
"""Writes the package's changelog (Debian's format) from the release notes of
the AppStream metadata, so that the notes are written once.

    changelog.py METAINFO > changelog
"""

import sys
import textwrap
import xml.etree.ElementTree as ET
from datetime import datetime, timezone
from email.utils import format_datetime

MAINTAINER = "kelvorin developers <dev@kelvorin.invalid>"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def fail(message):
    sys.stderr.write(f"changelog: {message}\n")
    sys.exit(1)


def untranslated(element):
    return element.get(XML_LANG) is None


def entry_lines(description):
    lines = []
    for child in description:
        if not untranslated(child):
            continue
        if child.tag == "p":
            lines += textwrap.wrap(" ".join("".join(child.itertext()).split()), width=76,
                                   initial_indent="  * ", subsequent_indent="    ")
        elif child.tag in ("ul", "ol"):
            for item in child:
                if item.tag == "li" and untranslated(item):
                    lines += textwrap.wrap(" ".join("".join(item.itertext()).split()), width=76,
                                           initial_indent="    - ", subsequent_indent="      ")
    return lines


def main():
    if len(sys.argv) != 2:
        fail("usage: changelog.py METAINFO")
    releases = ET.parse(sys.argv[1]).getroot().find("releases")
    if releases is None or not len(releases):
        fail(f"{sys.argv[1]} has no releases")
    out = []
    for release in releases.findall("release"):
        version, date = release.get("version"), release.get("date")
        description = release.find("description")
        if not version or not date or description is None:
            fail(f"a release in {sys.argv[1]} lacks its version, date or notes")
        lines = entry_lines(description)
        if not lines:
            fail(f"release {version} has no notes in English")
        stamp = datetime.strptime(date, "%Y-%m-%d").replace(hour=12, tzinfo=timezone.utc)
        out.append(f"kelvorin ({version}) unstable; urgency=medium\n\n" + "\n".join(lines) +
                   f"\n\n -- {MAINTAINER}  {format_datetime(stamp)}\n")
    sys.stdout.write("\n".join(out))


main()
