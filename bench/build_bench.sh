#!/bin/sh
# Build benchmark: build time and peak resident memory of delvekit-build for synthetic
# corpora of 10,000, 100,000 and 1,000,000 records, reported as postings per second.
# Usage: bench/build_bench.sh BUILD_DIR [WORK_DIR] [MEMORY_MB]
# The corpora are generated (deterministic, seed 1) in WORK_DIR (default a temporary
# directory, removed afterwards). MEMORY_MB is the builder's postings budget (default 64),
# so the larger corpora are sorted externally and peak memory should stay flat.
set -eu

BUILD_DIR=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR] [MEMORY_MB]}" && pwd)
TOOL="$BUILD_DIR/bin/delvekit-build"
MEMORY=${3:-64}
if [ $# -ge 2 ]; then
    WORK=$2
    mkdir -p "$WORK"
    CLEAN=
else
    WORK=$(mktemp -d)
    CLEAN=$WORK
fi
TIME=/usr/bin/time
if [ ! -x "$TIME" ]; then
    echo "build_bench: $TIME is missing (Debian package: time)" >&2
    exit 1
fi

printf '%-10s %12s %10s %14s %12s %10s\n' records postings seconds postings/s peak_RSS_MB db_MB
for N in 10000 100000 1000000; do
    D="$WORK/c$N"
    mkdir -p "$D"
    "$TOOL" generate --records "$N" --seed 1 --no-year-table --base BENCH -o "$D/corpus.txt" --definition "$D/corpus.def"
    "$TIME" -v -o "$D/time.txt" "$TOOL" build --quiet --memory "$MEMORY" --def "$D/corpus.def" "$D/corpus.txt" -o "$D/db" \
        >/dev/null 2>"$D/build.log"
    POSTINGS=$(sed -n 's/.* records, \([0-9]*\) postings written.*/\1/p' "$D/build.log")
    SECS=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$D/time.txt" |
        awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    RSS=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$D/time.txt")
    SIZE=$(du -sk "$D/db" | cut -f1)
    awk -v n="$N" -v p="$POSTINGS" -v s="$SECS" -v r="$RSS" -v z="$SIZE" 'BEGIN {
        printf "%-10d %12d %10.2f %14.0f %12.1f %10.1f\n", n, p, s, (s > 0 ? p / s : 0), r / 1024, z / 1024 }'
    rm -rf "$D/corpus.txt" "$D/db"
done
[ -n "$CLEAN" ] && rm -rf "$CLEAN"
exit 0
