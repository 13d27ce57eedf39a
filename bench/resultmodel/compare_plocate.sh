#!/usr/bin/env bash
# The result model's full paths of one large result, side by side with
# plocate printing the same names, on one synthetic tree:
#   - the tree of bench/tree/make_tree.py (1,000,000 files by default),
#     indexed by the engine (bench/seek_cli build) and by updatedb;
#   - bench_result_model over the saved index with the query, which matches
#     names as `plocate -b -i` does (substring of the name, without case);
#   - a plocate process printing the matching paths to /dev/null.
#
#   bench/resultmodel/compare_plocate.sh [--build DIR] [--work DIR] [--files N] [--query TEXT] [--runs N]
#
# The output ends with "figure <name> <value> <unit>" lines.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build"
work="${TMPDIR:-/tmp}/result_model_compare"
files=1000000
query=report
runs=10
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$(cd "$2" && pwd)"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --files) files="$2"; shift 2 ;;
        --query) query="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--work DIR] [--files N] [--query TEXT] [--runs N]" >&2; exit 2 ;;
    esac
done

cli="$build/bin/seek_cli"
bench="$build/bin/bench_result_model"
for tool in "$cli" "$bench"; do
    [ -x "$tool" ] || { echo "compare_plocate: $tool is not built" >&2; exit 1; }
done
for tool in plocate updatedb; do
    command -v "$tool" >/dev/null || { echo "compare_plocate: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

tree="$work/tree"
install="$work/install"
db="$work/plocate.db"
mkdir -p "$work"
"$root/bench/tree/make_tree.py" "$tree" --files "$files"
# The index file of the process (its name carries the user, see IndexFileLocation).
index_file() { ls "$install"/data/searchIndex*.db 2>/dev/null | head -n 1; }
if [ -z "$(index_file)" ]; then
    "$cli" build --install "$install" "$tree" >/dev/null
fi
if [ ! -f "$db" ]; then
    updatedb --require-visibility no --prunepaths "" --prunenames "" --prunefs "" --prune-bind-mounts no \
        -U "$tree" -o "$db"
fi

now() { echo "${EPOCHREALTIME/[,.]/}"; } # microseconds
plocate -d "$db" -b -i "$query" >/dev/null || true
times=()
for ((i = 0; i < runs; i++)); do
    t0=$(now); plocate -d "$db" -b -i "$query" >/dev/null || true; t1=$(now)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1000 }')")
done
plocate_ms=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
plocate_rows=$(plocate -d "$db" -b -i "$query" | wc -l)

"$bench" --index "$(index_file)" --query "$query" --runs "$runs" | tee "$work/model.txt"
ours=$(awk '$2 == "all_paths_ms_p50" { print $3 }' "$work/model.txt")
echo "figure plocate_rows $plocate_rows count"
echo "figure plocate_print_ms_p50 $plocate_ms ms"
echo "figure paths_ratio_vs_plocate $(awk -v a="$plocate_ms" -v b="$ours" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "nan" }') x"
