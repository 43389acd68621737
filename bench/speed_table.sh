#!/usr/bin/env bash
# The three speed comparisons in one table: duplicates (size + content) against
# `jdupes -r -q`, folder sizes (`analyze --json`) against `du -sb` (with ncdu and gdu in
# the same run), the junk scan (masks + empty folders) against `find TREE -printf ''`.
# Ours and the peers are timed in one hyperfine run per job, warm cache; the table
# gives the means, the ratio ours / peer and the goal. Then the peak memory of each of
# our commands per entry of the tree. The machine's load (uptime) is printed with it.
#
#   bench/speed_table.sh [--size medium|large] [--dir WORK_DIR] [--cli PATH] [--gen PATH]
#                        [--runs N] [--chrt]
#
# --chrt runs every timed command (ours and the peers alike) under `chrt -f 50`, which
# gives each the cores as on a quiet machine when others share it (needs root).
#
# The tree is generated once into WORK_DIR/SIZE (default WORK_DIR:
# $TMPDIR/tidyrex-speed-bench, never inside the repository); a large tree takes about
# 13 GiB. Needs hyperfine, jdupes, ncdu, gdu, /usr/bin/time and python3.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
gen="$repo/../shared/bench/gen_tree.py"
cli="$repo/build/bin/tidyrex-cli"
work="${TMPDIR:-/tmp}/tidyrex-speed-bench"
size=medium
runs=5
rt=""

while [ $# -gt 0 ]; do
    case "$1" in
        --gen) gen=$2; shift 2 ;;
        --cli) cli=$2; shift 2 ;;
        --dir) work=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --chrt) rt="chrt -f 50 "; shift ;;
        -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
for tool in hyperfine jdupes du ncdu gdu find python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "no tidyrex-cli at $cli (build it, or pass --cli)" >&2; exit 2; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
case "$work/" in "$repo"/*) echo "the tree must lie outside the repository" >&2; exit 2 ;; esac
tree="$work/$size"
case "$tree" in *[[:space:]]*) echo "WORK_DIR must not contain blanks" >&2; exit 2 ;; esac
[ -f "$gen" ] || [ -d "$tree" ] || { echo "no tree generator at $gen (pass --gen)" >&2; exit 2; }
[ -d "$tree" ] || python3 "$gen" --size "$size" "$tree" >/dev/null
tree=$(cd "$tree" && pwd -P)
home="$work/home"  # a fresh HOME: default settings and rule lists
mkdir -p "$home"
out="$work/results-$size"
mkdir -p "$out"

ours() { printf '%senv -i HOME=%s PATH=/usr/bin:/bin %s' "$rt" "$home" "$cli"; }
dupes_cmd="$(ours) dupes --mode user --mask * --by size,content --json $tree"
analyze_cmd="$(ours) analyze --json $tree"
scan_cmd="$(ours) scan --masks --empty-folders --json $tree"

# First runs: the data folder and lists exist, the cache is warm.
$scan_cmd >/dev/null
find "$tree" -type f -print0 | xargs -0 cat >/dev/null

echo "tree: $tree ($size)${rt:+, every command under $rt}"
echo "load before: $(uptime)"
# One hyperfine run per job: ours and the peers side by side.
hyperfine --shell=none --warmup 1 --runs "$runs" --export-json "$out/dupes.json" \
    -n ours "$dupes_cmd" -n "jdupes -r -q" "${rt}jdupes -r -q $tree" >/dev/null
echo "load after duplicates: $(uptime)"
hyperfine --shell=none --warmup 2 --runs "$runs" --export-json "$out/analyze.json" \
    -n ours "$analyze_cmd" -n "du -sb" "${rt}du -sb $tree" -n "ncdu -0 -x -o /dev/null" "${rt}ncdu -0 -x -o /dev/null $tree" \
    -n "gdu -n" "${rt}gdu -n $tree" >/dev/null
echo "load after folder sizes: $(uptime)"
hyperfine --shell=none --warmup 2 --runs "$runs" --export-json "$out/scan.json" \
    -n ours "$scan_cmd" -n "find TREE -printf ''" "${rt}find $tree -printf ''" >/dev/null
echo "load after scan: $(uptime)"

# Peak memory of our three commands, and the entries they walk.
# (dupes exits with 1 when it finds duplicates)
peak() { { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null || true; } | tail -1; }
set -f  # the mask '*' is the program's, not the shell's
mem_dupes=$(peak $dupes_cmd)
mem_analyze=$(peak $analyze_cmd)
mem_scan=$(peak $scan_cmd)
set +f
entries=$(find "$tree" | wc -l)
files=$(find "$tree" -type f | wc -l)

python3 - "$out" "$size" "$entries" "$files" "$mem_dupes" "$mem_analyze" "$mem_scan" <<'EOF'
import json, sys
out, size = sys.argv[1], sys.argv[2]
entries, files = int(sys.argv[3]), int(sys.argv[4])
mem = dict(zip(["dupes", "analyze", "scan"], map(int, sys.argv[5:8])))

def means(name):
    r = json.load(open(f"{out}/{name}.json"))["results"]
    return {x["command"]: (x["mean"], x["stddev"] or 0.0) for x in r}

jobs = [
    ("duplicates, size + content", "dupes", "`dupes --mode user --mask '*' --by size,content`", "jdupes -r -q", 0.25, []),
    ("folder sizes of a root, with its rows", "analyze", "`analyze --json`", "du -sb", 0.30,
     ["ncdu -0 -x -o /dev/null", "gdu -n"]),
    ("junk scan (masks + empty folders)", "scan", "`scan --masks --empty-folders --json`", "find TREE -printf ''", 0.70, []),
]
print(f"\n{size} tree: {files:,} files, {entries:,} entries\n")
print("| Job | Ours [s] | Peer [s] | Ratio | Goal | Met |")
print("|---|---|---|---|---|---|")
for job, key, ours, peer, goal, others in jobs:
    m = means(key)
    o, os_ = m["ours"]
    p, ps = m[peer]
    ratio = o / p
    print(f"| {job} | {ours} {o:.2f} ± {os_:.2f} | `{peer}` {p:.2f} ± {ps:.2f} | {ratio:.2f} | ≤ {goal:.2f} | "
          f"{'yes' if ratio <= goal else 'no'} |")
    for other in others:
        q, qs = m[other]
        print(f"| | | `{other}` {q:.2f} ± {qs:.2f} | {o / q:.2f} | ours ahead | {'yes' if o < q else 'no'} |")
print()
print("| Our command | Peak RSS [KiB] | Bytes per file | Bytes per entry |")
print("|---|---|---|---|")
for key in ["dupes", "analyze", "scan"]:
    print(f"| {key} | {mem[key]:,} | {mem[key] * 1024 // files} | {mem[key] * 1024 // entries} |")
EOF
