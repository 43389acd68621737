#!/usr/bin/env bash
# Times `tidyrex-cli dupes` against jdupes, rmlint and fdupes on the same tree (warm
# cache, same run), checks that they find the same duplicate files, and measures
# peak memory per scanned file.
#
#   bench/dupes_vs_peers.sh [TREE]
#
# TREE defaults to $TMPDIR/tidyrex-dupes-bench/medium, made by the shared generator
# when missing (never inside the repository). Needs hyperfine, GNU time and the
# peers (apt-get install jdupes rmlint fdupes hyperfine time); they are benchmark
# tools only, not dependencies of the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
cli=${TIDYREX_CLI:-$repo/build/bin/tidyrex-cli}
gen=${GEN_TREE:-$repo/../shared/bench/gen_tree.py}
tree=${1:-${TMPDIR:-/tmp}/tidyrex-dupes-bench/medium}
runs=${RUNS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for tool in hyperfine jdupes rmlint fdupes /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "build tidyrex-cli first (or set TIDYREX_CLI): $cli" >&2; exit 1; }
if [ ! -d "$tree" ]; then
  mkdir -p "$(dirname "$tree")"
  python3 "$gen" --size medium "$tree"
fi
tree=$(cd "$tree" && pwd -P)
home="$out/home"  # a fresh HOME: default settings, no exclusions
mkdir -p "$home"

ours_content=(env HOME="$home" "$cli" dupes --mode user --mask '*' --by size,content --json "$tree")
ours_name=(env HOME="$home" "$cli" dupes --mode user --mask '*' --by name,size --json "$tree")
q() { printf '%q ' "$@"; }

# Warm the cache: every peer reads the same bytes.
find "$tree" -type f -print0 | xargs -0 cat > /dev/null

echo "== correctness (same duplicate files)"
"${ours_content[@]}" > "$out/ours.json"
jdupes -r -q "$tree" > "$out/jdupes.txt" || true
fdupes -r -q "$tree" > "$out/fdupes.txt" || true
(cd "$out" && rmlint --hidden -T df -o fdupes:"$out/rmlint.txt" "$tree" > /dev/null) || true
python3 "$here/dupes_compare.py" "$tree" "$out/ours.json" jdupes:"$out/jdupes.txt" fdupes:"$out/fdupes.txt" \
  rmlint:"$out/rmlint.txt"

echo "== size + content vs peers (warm cache, $runs runs)"
# rmlint renames an existing output file aside and writes a new one: never give it a device such as /dev/null.
hyperfine -N --warmup 1 --runs "$runs" --export-markdown "$out/content.md" \
  -n "tidyrex-cli dupes --by size,content" "$(q "${ours_content[@]}")" \
  -n "jdupes -r -q" "$(q jdupes -r -q "$tree")" \
  -n "fdupes -r -q" "$(q fdupes -r -q "$tree")" \
  -n "rmlint --hidden -T df" "$(q sh -c "cd $out && rmlint --hidden -T df -o fdupes:$out/rmlint-timed.txt $tree")" \
  > /dev/null
cat "$out/content.md"

echo "== name + size vs fdupes -r"
hyperfine -N --warmup 1 --runs "$runs" --export-markdown "$out/name.md" \
  -n "tidyrex-cli dupes --by name,size" "$(q "${ours_name[@]}")" \
  -n "fdupes -r -q" "$(q fdupes -r -q "$tree")" > /dev/null
cat "$out/name.md"

echo "== peak memory"
scanned=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["scanned"])' "$out/ours.json")
for label in content name; do
  if [ $label = content ]; then cmd=("${ours_content[@]}"); else cmd=("${ours_name[@]}"); fi
  /usr/bin/time -v "${cmd[@]}" > /dev/null 2> "$out/time.txt"
  rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /,"",$2); print $2}' "$out/time.txt")
  echo "$label: max RSS ${rss} KiB for $scanned files = $(( rss * 1024 / scanned )) bytes per scanned file"
done
