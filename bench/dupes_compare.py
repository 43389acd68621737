#!/usr/bin/env python3
"""Compares the duplicate files reported by tidyrex-cli dupes --json with a peer's
fdupes-style output (groups of paths separated by blank lines) and with the tree's
ground truth, and explains the differences by kind (zero-length, hard link).

Usage: dupes_compare.py TREE TIDYREX_JSON PEER_NAME:PEER_OUTPUT [...]
"""
import json
import os
import sys


def tidyrex_files(path):
    with open(path, "rb") as f:
        data = json.loads(f.read().decode("utf-8", "replace"))
    return {fl["path"] for g in data["groups"] for fl in g["files"]}, data


def peer_files(path):
    out = set()
    with open(path, "rb") as f:
        for raw in f.read().decode("utf-8", "replace").splitlines():
            line = raw.strip()
            if line:
                out.add(os.path.realpath(line) if not line.startswith("/") else line)
    return out


def kind(p):
    try:
        st = os.lstat(p)
    except OSError:
        return "missing"
    if st.st_size == 0:
        return "zero-length"
    if st.st_nlink > 1:
        return "hard link"
    return "other"


def explain(only):
    counts = {}
    for p in only:
        k = kind(p)
        counts[k] = counts.get(k, 0) + 1
    return ", ".join(f"{n} {k}" for k, n in sorted(counts.items())) or "none"


def main():
    tree = os.path.realpath(sys.argv[1])
    ours, data = tidyrex_files(sys.argv[2])
    print(f"tidyrex: {len(ours)} duplicate files in {len(data['groups'])} groups, {data['scanned']} files scanned")
    truth_file = tree + ".truth.json"
    if os.path.exists(truth_file):
        with open(truth_file) as f:
            truth = {os.path.join(tree, p) for g in json.load(f)["groups_by_path"] for p in g}
        print(f"  vs ground truth ({len(truth)} non-empty files by path): "
              f"only tidyrex {len(ours - truth)} ({explain(ours - truth)}), "
              f"only truth {len(truth - ours)} ({explain(truth - ours)})")
    for pair in sys.argv[3:]:
        name, path = pair.split(":", 1)
        theirs = peer_files(path)
        print(f"  vs {name} ({len(theirs)} files): only tidyrex {len(ours - theirs)} ({explain(ours - theirs)}), "
              f"only {name} {len(theirs - ours)} ({explain(theirs - ours)})")


if __name__ == "__main__":
    main()
