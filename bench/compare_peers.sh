#!/usr/bin/env bash
# Measures the search engine as a whole (through bench/seek_cli) side by side
# with plocate and fd-find on one synthetic tree of 1,000,000 files, in one run:
#   - full build through the index service vs. plocate's updatedb;
#   - cold start from the saved index to the first answer;
#   - one query per class answered by the resident index (paths printed to
#     /dev/null) vs. a plocate process and an fdfind process printing to /dev/null;
#   - the same queries while a writer creates and renames files in the tree;
#   - the driver's peak resident set;
#   - a file created after the build, found within one poll (small real tree).
#
#   bench/compare_peers.sh [--build DIR] [--work DIR] [--files N] [--runs N] [--clean]
#
# The tree comes from the tree generator of the volume benchmarks,
# bench/tree/make_tree.py (TREE_GENERATOR overrides it; it is called as
# "<generator> <folder> --files <files>" and keeps a tree it made before with
# the same arguments). The output ends with
# "figure <name> <value> <unit>" lines; ratios are peer time / our time, so a
# value above 1 means the engine is faster.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$root/build"
work="${TMPDIR:-/tmp}/seek_compare_peers"
files=1000000
runs=10
clean=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$(cd "$2" && pwd)"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --files) files="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --clean) clean=1; shift ;;
        *) echo "usage: $0 [--build DIR] [--work DIR] [--files N] [--runs N] [--clean]" >&2; exit 2 ;;
    esac
done

generator="${TREE_GENERATOR:-$root/bench/tree/make_tree.py}"
cli="$build/bin/seek_cli"
[ -x "$cli" ] || cli="$build/bench/seek_cli/seek_cli"
[ -x "$cli" ] || { echo "compare_peers: seek_cli is not built (ninja -C $build seek_cli)" >&2; exit 1; }
[ -x "$generator" ] || { echo "compare_peers: tree generator $generator not found (set TREE_GENERATOR)" >&2; exit 1; }

"$root/scripts/install-deps.sh" || true
for tool in plocate updatedb fdfind; do
    command -v "$tool" >/dev/null || { echo "compare_peers: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

tree="$work/tree"
install="$work/install"
plocatedb="$work/plocate.db"
mkdir -p "$work"
# The tree is kept for the next run unless --clean is given; the rest goes.
cleanup() { rm -rf "$install" "$work/install-small" "$work/small" "$plocatedb"; [ "$clean" = 1 ] && rm -rf "$work" || true; }
trap cleanup EXIT

figures="$work/figures.txt"
: >"$figures"
say() { echo "# $*"; }
figure() { echo "figure $1 $2 $3" | tee -a "$figures"; }
value() { awk -v n="$1" '$1 == "figure" && $2 == n { v = $3 } END { print v }' "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "nan" }'; }
now() { echo "${EPOCHREALTIME/[,.]/}"; } # microseconds
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) / 1000 }'; }

# Median and 95th percentile of a list of numbers on stdin.
stats() { sort -n | awk '{ v[NR] = $1 } END { m = v[int((NR + 1) / 2)]; k = int(NR * 0.95 + 0.999999); if (k < 1) k = 1; if (k > NR) k = NR; printf "%s %s\n", m, v[k] }'; }

# Runs a command `runs` times (after one warm-up), output to /dev/null; prints "median p95" in ms.
time_process() {
    "$@" >/dev/null 2>&1 || true
    local i t0 t1
    for ((i = 0; i < runs; i++)); do
        t0=$(now); "$@" >/dev/null 2>&1 || true; t1=$(now)
        ms_between "$t0" "$t1"; echo
    done | stats
}

say "tree of $files files in $tree"
"$generator" "$tree" --files "$files"
sync

# ---- full build: the engine through its service vs. updatedb ----
rm -rf "$install"
"$cli" build --install "$install" "$tree" | tee "$work/build.txt"
build_s=$(value build_s "$work/build.txt")
figure seek_build_s "$build_s" s
figure seek_peak_rss_mb "$(value peak_rss_mb "$work/build.txt")" MB
figure seek_peak_rss_bytes_per_entry "$(value peak_rss_bytes_per_entry "$work/build.txt")" B
figure seek_catalogue_bytes_per_entry "$(value catalogue_bytes_per_entry "$work/build.txt")" B
figure seek_entries "$(value entries "$work/build.txt")" count

rm -f "$plocatedb"
t0=$(now)
updatedb --require-visibility no --prunepaths "" --prunenames "" --prunefs "" --prune-bind-mounts no \
    -U "$tree" -o "$plocatedb"
t1=$(now)
updatedb_s=$(awk -v ms="$(ms_between "$t0" "$t1")" 'BEGIN { printf "%.3f", ms / 1000 }')
figure updatedb_s "$updatedb_s" s
figure build_ratio_vs_updatedb "$(ratio "$updatedb_s" "$build_s")" x

# ---- cold start from the saved index ----
for ((i = 0; i < 5; i++)); do
    "$cli" start --install "$install" --query report "$tree" | awk '$2 == "cold_start_ms" { print $3 }'
done | stats >"$work/cold.txt"
read -r cold_median _ <"$work/cold.txt"
"$cli" start --install "$install" --query report "$tree" | grep '^figure cold_' | tee -a "$figures" >/dev/null
figure seek_cold_start_median_ms "$cold_median" ms

# ---- queries: resident index vs. plocate and fdfind processes ----
# class | engine query | plocate arguments | fdfind arguments
queries="$work/queries.tsv"
cat >"$queries" <<'EOF'
substring	report
rare	scan_0042
chinese	报告
prefix	photo*
ext	*.pdf
and	report *.pdf
regex	regex:^img_[0-9]+\.jpg$
EOF
declare -A plocate_args=(
    [substring]="-i -b report"
    [rare]="-i -b scan_0042"
    [chinese]="-i -b 报告"
    [prefix]="-i -b photo*"
    [ext]="-i -b *.pdf"
    [and]="-i -b report *.pdf"
    [regex]="-i -b --regex ^img_[0-9]+\.jpg$"
)
declare -A fd_args=(
    [substring]="-HI -i report"
    [rare]="-HI -i scan_0042"
    [chinese]="-HI 报告"
    [prefix]="-HI -i -g photo*"
    [ext]="-HI -i -e pdf ."
    [and]="-HI -i report.*\.pdf$"
    [regex]="-HI -i ^img_[0-9]+\.jpg$"
)

"$cli" query --install "$install" --queries "$queries" --runs "$runs" "$tree" | tee "$work/query.txt"
set -f # the arguments above carry glob characters for the peers themselves
while IFS=$'\t' read -r class _; do
    ours=$(value "${class}_printed_p50_ms" "$work/query.txt")
    read -r pl _ < <(time_process plocate -d "$plocatedb" ${plocate_args[$class]})
    read -r fd _ < <(time_process fdfind ${fd_args[$class]} "$tree")
    figure "seek_${class}_ms" "$ours" ms
    figure "plocate_${class}_ms" "$pl" ms
    figure "fdfind_${class}_ms" "$fd" ms
    figure "${class}_ratio_vs_plocate" "$(ratio "$pl" "$ours")" x
    figure "${class}_ratio_vs_fdfind" "$(ratio "$fd" "$ours")" x
done <"$queries"
set +f

# ---- the same queries while the monitors follow a stream of changes ----
# Every class runs for 12 s, so that the monitors (one poll per 5 s) apply
# the writer's changes while it is measured; queries come 280 ms apart, the
# debounce of the search view (a search pauses the monitors while it runs).
"$cli" query --install "$install" --queries "$queries" --runs "$runs" --min-ms 12000 --gap-ms 280 --writer "$tree/_writer" "$tree" \
    | tee "$work/live.txt"
while IFS=$'\t' read -r class _; do
    figure "seek_${class}_p95_ms_live" "$(value "${class}_p95_ms_live" "$work/live.txt")" ms
    figure "seek_${class}_p95_ms_idle" "$(value "${class}_p95_ms" "$work/query.txt")" ms
done <"$queries"
figure seek_writer_changes "$(value writer_changes "$work/live.txt")" count
figure seek_entries_added_while_measuring "$(value entries_added_while_measuring "$work/live.txt")" count
figure seek_query_peak_rss_mb "$(value query_peak_rss_mb "$work/live.txt")" MB
rm -rf "$tree/_writer"

# ---- a file created after the build is found within one poll ----
small="$work/small"
rm -rf "$small" "$work/install-small"
mkdir -p "$small/a/b"
for i in $(seq 1 200); do : >"$small/a/b/file_$i.txt"; done
"$cli" watch --install "$work/install-small" "$small" | tee "$work/watch.txt" || true
figure seek_new_file_found_ms "$(value new_file_found_ms "$work/watch.txt")" ms

echo "# all figures"
cat "$figures"
