#!/usr/bin/env bash
# Times the disk analyzer's walk against du, ncdu and gdu on the same generated tree,
# warm cache, in one hyperfine run, and records each tool's peak memory.
#
#   bench/analyze_vs_peers.sh [--gen PATH/gen_tree.py] [--cli PATH/tidyrex-cli]
#                             [--dir WORK_DIR] [--size small|medium|large] [--runs N]
#
# The tree is generated once into WORK_DIR (default: $TMPDIR/tidyrex-bench-analyzer,
# never inside the repository) and kept for later runs. Results land in WORK_DIR as
# analyze-<size>.md / .json and are printed at the end. Needs hyperfine, ncdu and gdu
# (apt-get install hyperfine ncdu gdu); they are only for benchmarking.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
gen="$repo/../shared/bench/gen_tree.py"
cli="$repo/build/bin/tidyrex-cli"
work="${TMPDIR:-/tmp}/tidyrex-bench-analyzer"
size=medium
runs=10

while [ $# -gt 0 ]; do
    case "$1" in
        --gen) gen=$2; shift 2 ;;
        --cli) cli=$2; shift 2 ;;
        --dir) work=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

for tool in hyperfine du ncdu gdu python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install hyperfine ncdu gdu)" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "no tidyrex-cli at $cli (build it, or pass --cli)" >&2; exit 2; }
[ -f "$gen" ] || { echo "no tree generator at $gen (pass --gen)" >&2; exit 2; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
case "$work/" in "$repo"/*) echo "the tree must lie outside the repository" >&2; exit 2 ;; esac
tree="$work/$size"
case "$tree" in *[[:space:]]*) echo "WORK_DIR must not contain blanks" >&2; exit 2 ;; esac
if [ ! -d "$tree" ]; then
    python3 "$gen" --size "$size" "$tree"
fi

cli_total="$cli analyze --total $tree"
cli_rows="$cli analyze --json $tree"
du_cmd="du -sb $tree"
ncdu_cmd="ncdu -0 -x -o /dev/null $tree"
gdu_cmd="gdu -n $tree"

# Same answer first: the walk's total against an independent count.
echo "tidyrex-cli total: $($cli_total) bytes (files below, hidden included, hard links once)"
echo "du -sb           : $($du_cmd | cut -f1) bytes (also counts the folders' own sizes)"

hyperfine --shell=none --warmup 3 --runs "$runs" \
    --export-markdown "$work/analyze-$size.md" --export-json "$work/analyze-$size.json" \
    -n "tidyrex-cli analyze --total" "$cli_total" \
    -n "tidyrex-cli analyze --json" "$cli_rows" \
    -n "du -sb" "$du_cmd" \
    -n "ncdu -0 -x -o /dev/null" "$ncdu_cmd" \
    -n "gdu -n" "$gdu_cmd"

echo
echo "Peak memory (maximum resident set size, /usr/bin/time -v):"
for cmd in "$cli_total" "$cli_rows" "$du_cmd" "$ncdu_cmd" "$gdu_cmd"; do
    /usr/bin/time -v -o "$work/time.txt" $cmd >/dev/null 2>&1
    kb=$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt")
    printf '  %-40s %8s KiB\n' "${cmd/$tree/TREE}" "$kb"
done
echo
cat "$work/analyze-$size.md"
