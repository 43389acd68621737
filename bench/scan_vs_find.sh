#!/usr/bin/env bash
# Times `tidyrex-cli scan --masks --empty-folders` against `find TREE -printf ''` on the
# same generated tree, warm cache, in one hyperfine run, and measures the scan's peak
# memory with and without finds (the difference per found item is what the found-items
# list costs).
#
#   bench/scan_vs_find.sh [--gen PATH/gen_tree.py] [--cli PATH/tidyrex-cli]
#                         [--dir WORK_DIR] [--size small|medium|large] [--runs N]
#
# The tree is generated once into WORK_DIR (default: $TMPDIR/tidyrex-bench-cleanup,
# never inside the repository). The scan runs with a fresh HOME inside WORK_DIR, so the
# default rule lists apply. Needs hyperfine and /usr/bin/time.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
gen="$repo/../shared/bench/gen_tree.py"
cli="$repo/build/bin/tidyrex-cli"
work="${TMPDIR:-/tmp}/tidyrex-bench-cleanup"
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
for tool in hyperfine find python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "no tidyrex-cli at $cli (build it, or pass --cli)" >&2; exit 2; }
[ -f "$gen" ] || { echo "no tree generator at $gen (pass --gen)" >&2; exit 2; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
tree="$work/tree-$size"
[ -d "$tree" ] || python3 "$gen" --size "$size" "$tree" >/dev/null
tree=$(cd "$tree" && pwd -P)
home="$work/home"
mkdir -p "$home"
scan=(env -i "HOME=$home" "PATH=/usr/bin:/bin" "$cli" scan --masks --empty-folders --json "$tree")
"${scan[@]}" >/dev/null  # first run: data folder, lists, warm cache
found=$("${scan[@]}" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["items"]))')

hyperfine --warmup 2 --runs "$runs" --export-markdown "$work/scan-$size.md" --export-json "$work/scan-$size.json" \
    -n find "find '$tree' -printf ''" \
    -n "tidyrex-cli scan" "env -i HOME='$home' PATH=/usr/bin:/bin '$cli' scan --masks --empty-folders --json '$tree' >/dev/null"

# Peak memory: the same walk finding nothing (a mask no file has) against the real scan.
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
nohits_home="$work/home-nohits"
mkdir -p "$nohits_home"
env -i "HOME=$nohits_home" "PATH=/usr/bin:/bin" "$cli" scan --masks "$work/none" >/dev/null 2>&1 || true
cfg="$nohits_home/.local/share/Pelmora Tidyrex/Config"
mkdir -p "$cfg"
printf '*.no-such-extension=None=True\r\n' > "$cfg/sweeprx.ini"
: > "$cfg/usweeprx.ini"
# Text output (the JSON form holds the whole document in memory before printing).
mask_found=$(env -i "HOME=$home" "PATH=/usr/bin:/bin" "$cli" scan --masks --json "$tree" |
    python3 -c 'import json,sys; print(len(json.load(sys.stdin)["items"]))')
mem_found=$(peak env -i "HOME=$home" "PATH=/usr/bin:/bin" "$cli" scan --masks "$tree")
mem_none=$(peak env -i "HOME=$nohits_home" "PATH=/usr/bin:/bin" "$cli" scan --masks "$tree")
echo
cat "$work/scan-$size.md"
echo
echo "found items (masks and empty folders): $found"
echo "peak RSS of a masks scan with $mask_found finds: ${mem_found} KiB; the same walk finding nothing: ${mem_none} KiB"
if [ "$mask_found" -gt 0 ]; then
    echo "bytes per found item: $(( (mem_found - mem_none) * 1024 / mask_found ))"
fi
