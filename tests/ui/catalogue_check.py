#!/usr/bin/env python3
"""Checks that the windows' catalogues are complete and up to date.

Usage: catalogue_check.py LUPDATE SOURCE_DIR TS_FILE...

lupdate runs over the code in SOURCE_DIR onto a copy of each catalogue, as
`update_translations` would. The check fails when that finds a text the
catalogue lacks (new or changed in the code), drops one the code no longer
has, or leaves an entry without its translation, or when it would change
the file at all. A catalogue in the source language (Russian) holds the
plural forms only, as lupdate's -pluralonly makes it.
"""

import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path


def messages(path):
    """{(context, source, comment): message element} of the catalogue."""
    found = {}
    root = ET.parse(path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            key = (name, message.findtext("source"), message.findtext("comment"))
            found[key] = message
    return root, found


def untranslated(message):
    """Why `message` lacks its translation, or None."""
    translation = message.find("translation")
    if translation is None:
        return "no translation"
    kind = translation.get("type")
    if kind:
        return kind
    if message.get("numerus") == "yes":
        forms = [form.text for form in translation.iter("numerusform")]
        if not forms or not all(forms):
            return "a plural form missing"
        return None
    return None if translation.text else "empty translation"


def check(lupdate, sources, catalogue):
    problems = []
    root, before = messages(catalogue)
    source_only = root.get("language") == root.get("sourcelanguage")
    with tempfile.TemporaryDirectory() as folder:
        updated = Path(folder) / catalogue.name
        shutil.copyfile(catalogue, updated)
        command = [lupdate, str(sources), "-extensions", "cpp,h", "-no-obsolete", "-locations",
                   "none", "-ts", str(updated)]
        if source_only:
            command.insert(-2, "-pluralonly")
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            return [f"lupdate failed: {run.stdout}{run.stderr}"]
        _, after = messages(updated)
        for key in sorted(after.keys() - before.keys(), key=str):
            problems.append(f"not in the catalogue: {key}")
        for key in sorted(before.keys() - after.keys(), key=str):
            problems.append(f"no longer in the code: {key}")
        for key, message in sorted(after.items(), key=lambda item: str(item[0])):
            reason = untranslated(message)
            if reason:
                problems.append(f"{reason}: {key}")
        if not problems and updated.read_bytes() != catalogue.read_bytes():
            problems.append("lupdate would rewrite the file; run the update_translations target")
    if not after:
        problems.append("no entries found at all")
    return problems


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    lupdate, sources = sys.argv[1], Path(sys.argv[2])
    failed = False
    for name in sys.argv[3:]:
        catalogue = Path(name)
        problems = check(lupdate, sources, catalogue)
        for problem in problems:
            print(f"{catalogue.name}: {problem}")
        failed = failed or bool(problems)
        if not problems:
            print(f"{catalogue.name}: complete")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
