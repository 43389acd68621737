#!/usr/bin/env bash
# The floor of the duplicate search's content pass on this machine: bench/content_floor.c
# replays its system calls (the same io_uring opens, reads and closes, two threads) on the
# files of TREE that share their size with another, in the order a walk meets them, hard
# links taken once, empty files left out, as the search does. Compare it with the content
# pass of `tidyrex-cli dupes --by size,content`. Needs gcc, liburing-dev and a warm cache.
#
#   bench/content_floor.sh TREE [THREADS]
set -euo pipefail

tree=${1:?usage: bench/content_floor.sh TREE [THREADS]}
threads=${2:-2}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gcc -O2 -Wall -o "$work/content_floor" "$repo/bench/content_floor.c" -luring -lpthread
find "$tree" -type f -printf '%D:%i\t%s\t%p\n' |
    awk -F'\t' '!seen[$1]++ { size[NR] = $2; path[NR] = $3; count[$2]++ }
                END { for (i = 1; i <= NR; i++) if (i in path && size[i] > 0 && count[size[i]] > 1)
                          print size[i] "\t" path[i] }' >"$work/list"
cat "$work/list" >/dev/null  # the list itself warm
"$work/content_floor" "$threads" <"$work/list"
