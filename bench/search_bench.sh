#!/bin/sh
# Search benchmark, side by side in one run: delvekit-search against SQLite FTS5 and Xapian
# on the same records and tokens, an in-memory lower bound (bench/search_lower.cpp) and,
# with SCANS=1, a full scan of the records' words with rg/grep where the query allows, on a
# synthetic database from delvekit-build's generator (1,000,000 records, about 90 million
# word postings).
#
# Usage: bench/search_bench.sh [WORK_DIR] [RECORDS]
#   WORK_DIR  where the corpus, the database and the FTS5 database go (default
#             /tmp/delvekit-search-bench; kept, so a second run skips the builds)
#   RECORDS   records of the corpus (default 1000000)
# Needs: cmake, a C++20 compiler, sqlite3 (Debian package sqlite3).
# COLD=1 (as root) adds each system's first query after the page cache is dropped.
# Every measured process runs on CPUs 7 to 14 (PIN, "taskset -c 7-14"; empty: anywhere).
# Xapian (Debian libxapian-dev) is used when installed and left out with a note otherwise;
# rg (ripgrep) is used for the scans when present, grep otherwise.
# Each query runs five rounds, every system once a round; the best wall time and the largest
# peak resident set count.
set -eu

SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=${1:-/tmp/delvekit-search-bench}
N=${2:-1000000}
BUILD="$SRC/build-bench"
for tool in sqlite3 cmake; do
    command -v "$tool" >/dev/null 2>&1 || { echo "search_bench: $tool is missing" >&2; exit 1; }
done
if command -v rg >/dev/null 2>&1; then RG=rg; else RG="grep"; fi
export RG

echo "== building the programs (Release) in $BUILD"
cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DDELVEKIT_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" -j8 --target delvekit-build delvekit-search delvekit-help search_prep search_lower search_time >/dev/null
TIMER="$BUILD/bench/search_time"
# Every measured process runs on these CPUs (search_time is pinned, and its child with it);
# PIN= (empty) runs them anywhere.
PIN=${PIN-taskset -c 7-14}
XAPIAN=
if cmake --build "$BUILD" -j8 --target search_xapian >/dev/null 2>&1; then
    XAPIAN="$BUILD/bench/search_xapian"
else
    echo "search_bench: Xapian is left out (install libxapian-dev to compare with it)" >&2
fi

mkdir -p "$WORK"
DB="$WORK/db"
if [ ! -f "$DB/BENCH.cfg" ] || [ "$(cat "$WORK/records" 2>/dev/null)" != "$N" ]; then
    echo "== generating and building a database of $N records"
    rm -rf "$DB" "$WORK/fts.db"
    "$BUILD/bin/delvekit-build" generate --records "$N" --seed 1 --no-year-table --base BENCH \
        -o "$WORK/corpus.txt" --definition "$WORK/corpus.def"
    # Past about two million records the generated titles outnumber the terms an index can
    # hold; the queries use only the WORDS and YEAR indexes, so the TITLE index is left out.
    if [ "$N" -gt 2000000 ]; then
        awk '/^Index: TITLE$/ { skip = 1; next } skip && /^$/ { skip = 0; next } !skip' \
            "$WORK/corpus.def" >"$WORK/corpus.def.tmp" && mv "$WORK/corpus.def.tmp" "$WORK/corpus.def"
        echo "   (no TITLE index: the titles of $N records are more terms than an index holds)"
    fi
    "$BUILD/bin/delvekit-build" build --quiet --memory 256 --def "$WORK/corpus.def" "$WORK/corpus.txt" -o "$DB" \
        2>"$WORK/build.log"
    echo "$N" >"$WORK/records"
fi
# A database kept from a build made before skip files: give it one.
[ -f "$DB/BENCH.SKP" ] || "$BUILD/bin/delvekit-build" skips --quiet "$DB/BENCH.cfg"
tail -1 "$WORK/build.log" 2>/dev/null || true

echo "== preparing the queries"
Q="$WORK/q"
rm -rf "$Q"
mkdir -p "$Q"
(cd "$DB" && "$BUILD/bench/search_prep" BENCH "$DB" "$Q")

if [ ! -f "$WORK/fts.db" ]; then
    echo "== loading the same records and tokens into SQLite FTS5"
    sqlite3 "$WORK/fts.db.tmp" <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TABLE recs(rowid INTEGER PRIMARY KEY, title TEXT, abstract TEXT, year INTEGER);
.mode tabs
.import $Q/words.tsv recs
CREATE INDEX recs_year ON recs(year);
CREATE VIRTUAL TABLE fts USING fts5(title, abstract, content='recs', content_rowid='rowid');
INSERT INTO fts(rowid, title, abstract) SELECT rowid, title, abstract FROM recs;
INSERT INTO fts(fts) VALUES('optimize');
SQL
    mv "$WORK/fts.db.tmp" "$WORK/fts.db"
fi

if [ -n "$XAPIAN" ] && [ ! -f "$WORK/xapian.done" ]; then
    echo "== indexing the same records and tokens with Xapian"
    rm -rf "$WORK/xapian"
    XAPIAN_FLUSH_THRESHOLD=250000 "$XAPIAN" index "$Q/words.tsv" "$WORK/xapian" 2>/dev/null
    touch "$WORK/xapian.done"
fi

# once NAME STDIN COMMAND...: one run of the command, timed by search_time (started
# directly, no shell, stdin from STDIN): its wall time (s) and peak resident set (kB)
once() {
    name=$1
    stdin=$2
    shift 2
    $PIN "$TIMER" --stdin "$stdin" "$WORK/out.$name" "$WORK/err.$name" "$@" || {
        echo "search_bench: $name failed:" >&2
        cat "$WORK/err.$name" >&2
        exit 1
    }
}

# keep NAME TIME PEAK: the best time and the largest peak of NAME so far
keep() {
    [ $# -eq 3 ] || { echo "search_bench: $1 gave no timing" >&2; exit 1; }
    eval "b=\${best_$1:-}; p=\${peak_$1:-0}"
    if [ -z "$b" ] || awk "BEGIN { exit !($2 < $b) }"; then eval "best_$1=$2"; fi
    [ "$3" -gt "$p" ] && eval "peak_$1=$3"
    return 0
}

# Every system's files in the page cache before the first run (the figures are for a warm
# cache; pages that other work pushed out would otherwise be read from disk).
cat "$DB"/* "$WORK/fts.db" >/dev/null
[ -z "$XAPIAN" ] || cat "$WORK"/xapian/* >/dev/null

POSTINGS=$(stat -c %s "$DB/BENCH.PST")
echo "== $(wc -l <"$Q/words.tsv") records, $((POSTINGS / 8)) postings in the posting file; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-4s %-44s %9s | %8s %6s | %8s %6s | %8s %6s | %8s %6s | %7s %7s\n' \
    "" query hits dk_s dk_MB fts_s fts_MB xap_s xap_MB low_s low_MB dk/peer dk/low
while IFS="$(printf '\t')" read -r id name desc; do
    # Five rounds, each system once a round, so that a slow spell of the machine falls on
    # all of them alike; the best time of each counts.
    unset best_dk best_fts best_xap best_low peak_dk peak_fts peak_xap peak_low
    for i in 1 2 3 4 5; do
        keep dk $(cd "$DB" && once dk /dev/null "$BUILD/bin/delvekit-search" BENCH "E=$DB" "$Q/$id.SET")
        keep fts $(once fts "$Q/$id.sql" sqlite3 "$WORK/fts.db")
        [ -z "$XAPIAN" ] || keep xap $(once xap /dev/null "$XAPIAN" query "$WORK/xapian" "$Q/$id.xq")
        keep low $(once low /dev/null "$BUILD/bench/search_lower" "$DB/BENCH.PST" "$Q/$id.low")
    done
    dk_t=$best_dk dk_m=$peak_dk dk_n=$(head -1 "$WORK/out.dk")
    fts_t=$best_fts fts_m=$peak_fts fts_n=$(head -1 "$WORK/out.fts")
    xap_t=- xap_m=0 xap_n=-
    if [ -n "$XAPIAN" ]; then
        xap_t=$best_xap xap_m=$peak_xap xap_n=$(head -1 "$WORK/out.xap")
    fi
    low_t=$best_low low_m=$peak_low low_n=$(head -1 "$WORK/out.low")
    for n in "$fts_n" "$low_n" "$xap_n"; do
        [ "$n" = - ] || [ "$n" = "$dk_n" ] ||
            echo "search_bench: $id: counts differ (delvekit-search $dk_n, FTS5 $fts_n, Xapian $xap_n, lower bound $low_n)" >&2
    done
    if [ "${SCANS:-0}" = 1 ] && [ -n "$(cat "$Q/$id.scan")" ]; then
        unset best_scan peak_scan
        for i in 1 2 3 4 5; do keep scan $(cd "$Q" && once scan /dev/null sh -c "$(cat "$Q/$id.scan")"); done
        scan_n=$(head -1 "$WORK/out.scan")
        [ "$scan_n" = "$dk_n" ] || echo "search_bench: $id: the scan counts $scan_n" >&2
        echo "     scan: $best_scan s"
    fi
    awk -v id="$id" -v name="$name" -v n="$dk_n" -v dt="$dk_t" -v dm="$dk_m" -v ft="$fts_t" -v fm="$fts_m" \
        -v xt="$xap_t" -v xm="$xap_m" -v lt="$low_t" -v lm="$low_m" 'BEGIN {
            peer = ft
            if (xt != "-" && xt < peer) peer = xt
            xs = xt == "-" ? "       -" : sprintf("%8.4f", xt)
            printf "%-4s %-44s %9d | %8.4f %6.1f | %8.4f %6.1f | %s %6.1f | %8.4f %6.1f | %7.2f %7.2f\n",
                id, substr(name, 1, 44), n, dt, dm / 1024, ft, fm / 1024, xs, xm / 1024, lt, lm / 1024,
                dt / (peer > 0 ? peer : 0.0005), dt / (lt > 0 ? lt : 0.0005)
        }'
done <"$Q/queries.tsv"
# COLD=1: each system's first query after the page cache was dropped (root only), one run
# each, a drop before every run.
if [ "${COLD:-0}" = 1 ]; then
    if [ -w /proc/sys/vm/drop_caches ]; then
        drop() { sync; echo 3 >/proc/sys/vm/drop_caches; }
        printf '%-4s %-44s | %8s | %8s | %8s | %8s | %7s\n' "" "cold cache: first query after a drop" dk_s fts_s xap_s low_s dk/peer
        while IFS="$(printf '\t')" read -r id name desc; do
            drop; set -- $(cd "$DB" && once dk /dev/null "$BUILD/bin/delvekit-search" BENCH "E=$DB" "$Q/$id.SET"); c_dk=$1
            drop; set -- $(once fts "$Q/$id.sql" sqlite3 "$WORK/fts.db"); c_fts=$1
            c_xap=-
            if [ -n "$XAPIAN" ]; then drop; set -- $(once xap /dev/null "$XAPIAN" query "$WORK/xapian" "$Q/$id.xq"); c_xap=$1; fi
            drop; set -- $(once low /dev/null "$BUILD/bench/search_lower" "$DB/BENCH.PST" "$Q/$id.low"); c_low=$1
            awk -v id="$id" -v name="$name" -v d="$c_dk" -v f="$c_fts" -v x="$c_xap" -v l="$c_low" 'BEGIN {
                peer = f; if (x != "-" && x < peer) peer = x
                printf "%-4s %-44s | %8.4f | %8.4f | %8s | %8.4f | %7.2f\n", id, substr(name, 1, 44), d, f, x, l, d / peer
            }'
        done <"$Q/queries.tsv"
    else
        echo "search_bench: COLD=1 needs root (/proc/sys/vm/drop_caches); the cold-cache runs are left out" >&2
    fi
fi
echo "(times in seconds, best of five, warm cache; MB = peak resident set; dk/peer: delvekit-search"
echo " time over the faster of FTS5 and Xapian; dk/low: over the in-memory lower bound)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
