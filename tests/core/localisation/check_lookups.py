#!/usr/bin/env python3
"""Every text the program looks up must be in each shipped language file.

A lookup names a section, a key and an English default, e.g.
Text("Find", "Delete", "Delete"), or, through a helper bound to one section,
T("Delete", "Delete"). The source is read with comments removed and two rules:

1. A section name followed by a string: "Find", "Delete" -> the key Delete of
   the section Find must exist (unless the section name is also a key of a section
   the file names and the pair is a key and its default: "Masks", "File masks").
2. Any other identifier-like string followed by a string ("Delete", "Delete")
   in a file that names a section is taken as key and default; the key must be
   in one of the sections the file names. Pairs that are not lookups (object
   names, command tables) are listed in NOT_LOOKUPS.

Usage: check_lookups.py SOURCE_DIR LANGUAGE_DIR
"""
import pathlib
import re
import sys

# Pairs of strings in files that name a section but are not lookups:
# (file below the source folder, first string).
NOT_LOOKUPS = {
    ("core/cleanup/scan.cpp", "Exclusion"),          # journal record names
    ("gui/options/tfrm_options.cpp", "ExFolder"),    # list kind names
    ("gui/duplicates/dup_settings_dialog.cpp", "Wildcard"),  # list file columns
    ("cli/cmd_scan.cpp", "folder"),                  # --method values
    ("cli/cmd_uninstall.cpp", "hide"),               # command names
    ("cli/cmd_uninstall.cpp", "restore"),
}
# Names and help of command-line commands and options.
CLI_TABLE = re.compile(r"(add_subcommand|add_option|add_flag|IsMember)\(\s*\{?\s*$")
# Prefixes of object names, which come in pairs with captions.
OBJECT_NAME = re.compile(r"^(lbl|pm_|pmnu|rb|HKEY)|Column$")


def strip_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def load_language(path):
    """Sections and keys of a language file, both in lower case (lookups ignore case)."""
    sections, current = {}, None
    for raw in path.read_bytes().decode("utf-8").splitlines():
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        m = re.fullmatch(r"\[(.+)\]", line)
        if m:
            current = sections.setdefault(m.group(1).strip().lower(), set())
        elif "=" in line and current is not None:
            current.add(line.split("=", 1)[0].strip().lower())
    return sections


STRING = r'"((?:[^"\\\n]|\\.)*)"'
PAIR = re.compile(STRING + r"\s*,\s*" + STRING)


def main():
    source, languages = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    files = {name: load_language(languages / name) for name in ("english.lng", "german.lng")}
    english = files["english.lng"]
    # Section names as the code writes them.
    section_names = set(re.findall(r"^\[([^\]]+)\]", (languages / "english.lng").read_text(encoding="utf-8"), re.M))
    errors, checked = [], 0

    def check(where, sections, key):
        nonlocal checked
        checked += 1
        for name, lang in files.items():
            if not any(key.lower() in lang.get(s.lower(), set()) for s in sections):
                errors.append(f"{where}: {'/'.join(sections)} {key} is missing from {name}")

    for path in sorted(source.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        rel = path.relative_to(source).as_posix()
        text = strip_comments(path.read_text(encoding="utf-8"))
        named = sorted(s for s in section_names if f'"{s}"' in text)
        if not named:
            continue
        for m in PAIR.finditer(text):
            first, second = m.group(1), m.group(2)
            line = text.count("\n", 0, m.start()) + 1
            before = text[max(0, m.start() - 40):m.start()]
            if CLI_TABLE.search(before):
                continue
            if first in section_names and not (second.lower() not in english.get(first.lower(), set())
                                               and any(first.lower() in english.get(s.lower(), set()) for s in named)):
                check(f"{rel}:{line}", [first], second)
            elif second in section_names:
                continue  # an object name before a section: rule 1 takes the next pair
            elif re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*|[0-9]+", first):
                if any(first.lower() in english.get(s.lower(), set()) for s in named):
                    check(f"{rel}:{line}", named, first)
                elif (rel, first) not in NOT_LOOKUPS and not OBJECT_NAME.search(first):
                    errors.append(f"{rel}:{line}: {first} is not a key of {'/'.join(named)} in english.lng")
    for e in errors:
        print(e)
    print(f"{checked} lookups checked, {len(errors)} problems")
    # A scan that finds next to nothing has lost its way, not passed.
    return 1 if errors or checked < 300 else 0


if __name__ == "__main__":
    sys.exit(main())
