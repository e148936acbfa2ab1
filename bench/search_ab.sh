#!/bin/sh
# Two builds of delvekit-search side by side on the queries that search_bench.sh prepared:
# each round runs every query once with A and once with B (alternating which goes first),
# so that a slow spell of the shared machine falls on both alike. Prints, per query and
# build, the median and the lowest wall time and the spread (highest minus lowest of the
# middle half of the runs), then B's median over A's.
#
# Usage: bench/search_ab.sh A_SEARCH B_SEARCH [WORK_DIR] [ROUNDS] [TIMER]
#   A_SEARCH, B_SEARCH  the two delvekit-search executables (for instance main's and a branch's)
#   WORK_DIR            search_bench.sh's work directory (default /tmp/delvekit-search-bench)
#   ROUNDS              rounds (default 11)
#   TIMER               search_time (default build-bench/bench/search_time)
# Environment: A_ENV and B_ENV, assignments set for that build's runs only (for instance
# B_ENV=DELVEKIT_POSTING_READ=map); QUERIES, the queries to run (for instance "Q1 Q7";
# default all).
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
A=$1
B=$2
WORK=${3:-/tmp/delvekit-search-bench}
ROUNDS=${4:-11}
TIMER=${5:-$SRC/build-bench/bench/search_time}
DB="$WORK/db"
Q="$WORK/q"
[ -f "$Q/queries.tsv" ] || { echo "search_ab: run bench/search_bench.sh $WORK first" >&2; exit 1; }
cat "$DB"/* >/dev/null
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
run() {  # run WHICH QUERY: one timed run, its wall time appended to $T/WHICH.QUERY
    if [ "$1" = a ]; then exe=$A envs=${A_ENV:-}; else exe=$B envs=${B_ENV:-}; fi
    # shellcheck disable=SC2086
    (cd "$DB" && env $envs "$TIMER" "$T/out.$1" "$T/err.$1" "$exe" BENCH "E=$DB" "$Q/$2.SET") >"$T/t" || {
        echo "search_ab: $1 failed on $2:" >&2
        cat "$T/err.$1" >&2
        exit 1
    }
    cut -d' ' -f1 "$T/t" >>"$T/$1.$2"
    head -1 "$T/out.$1" >"$T/n.$1"
}
printf '%-4s %9s | %8s %8s %7s | %8s %8s %7s | %6s\n' "" hits a_med a_min a_sprd b_med b_min b_sprd b/a
while IFS="$(printf '\t')" read -r id name desc; do
    case " ${QUERIES:-$id} " in *" $id "*) ;; *) continue ;; esac
    i=0
    while [ "$i" -lt "$ROUNDS" ]; do
        if [ $((i % 2)) -eq 0 ]; then run a "$id"; run b "$id"; else run b "$id"; run a "$id"; fi
        i=$((i + 1))
    done
    [ "$(cat "$T/n.a")" = "$(cat "$T/n.b")" ] ||
        echo "search_ab: $id: counts differ ($(cat "$T/n.a") against $(cat "$T/n.b"))" >&2
    sort -g "$T/a.$id" >"$T/as"
    sort -g "$T/b.$id" >"$T/bs"
    paste "$T/as" "$T/bs" | awk -v id="$id" -v n="$(cat "$T/n.a")" '
        { a[NR] = $1; b[NR] = $2 }
        END {
            m = int((NR + 1) / 2); lo = int(NR / 4) + 1; hi = NR - int(NR / 4)
            printf "%-4s %9d | %8.4f %8.4f %7.4f | %8.4f %8.4f %7.4f | %6.2f\n", id, n,
                a[m], a[1], a[hi] - a[lo], b[m], b[1], b[hi] - b[lo], b[m] / a[m]
        }'
done <"$Q/queries.tsv"
echo "(wall seconds over $ROUNDS runs each; sprd: the middle half of the runs, highest minus lowest)"
