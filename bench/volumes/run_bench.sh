#!/usr/bin/env bash
# Reads one generated tree with our volume reader, plocate's updatedb and fd,
# side by side in one run, and prints the figures and the ratios.
#   bench/volumes/run_bench.sh [build-dir] [tree-dir] [threads]
# The tree (1,000,000 files) is made by bench/tree/make_tree.py on first use,
# under /var/tmp by default (outside the repository; /tmp is pruned by
# updatedb's default configuration).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
tree=${2:-/var/tmp/norvo-bench/tree}
threads=${3:-8}
runs=3

for tool in updatedb fdfind; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs plocate and fd-find)"; exit 1; }
done
python3 "$here/../tree/make_tree.py" "$tree"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

best() { sort -g | head -1; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); calc "$e - $s"; echo; }

find "$tree" -xdev >/dev/null # warm the caches
ours=$("$build/bin/bench_volumes" "$tree" "$threads" "$runs")
echo "$ours"
walk_ms=$(awk '/^figure walk_ms/ {print $3}' <<<"$ours")
read_ms=$(awk '/^figure read_ms/ {print $3}' <<<"$ours")

fresh=$(for i in $(seq $runs); do rm -f "$scratch/plocate.db"
        seconds updatedb -U "$tree" -o "$scratch/plocate.db" --prunepaths "" --prunefs "" -l no; done | best)
again=$(for i in $(seq $runs); do
        seconds updatedb -U "$tree" -o "$scratch/plocate.db" --prunepaths "" --prunefs "" -l no; done | best)
fd=$(for i in $(seq $runs); do seconds fdfind -u -j "$threads" . "$tree"; done | best)

ms() { awk "BEGIN { printf \"%.1f\", $1 * 1000 }"; }
echo "figure updatedb_fresh_ms $(ms "$fresh") ms"
echo "figure updatedb_incremental_ms $(ms "$again") ms"
echo "figure fdfind_ms $(ms "$fd") ms"
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
echo "figure ratio_updatedb_fresh_to_read $(ratio "$(ms "$fresh")" "$read_ms") x"
echo "figure ratio_updatedb_incremental_to_read $(ratio "$(ms "$again")" "$read_ms") x"
echo "figure ratio_fdfind_to_read $(ratio "$(ms "$fd")" "$read_ms") x"
echo "figure ratio_fdfind_to_walk $(ratio "$(ms "$fd")" "$walk_ms") x"
