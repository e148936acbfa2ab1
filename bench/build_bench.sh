#!/bin/sh
# Build benchmark, side by side in one run: delvekit-build against SQLite FTS5 indexing the
# same text, for synthetic corpora of 10,000, 100,000 and 1,000,000 records (and more).
# Usage: bench/build_bench.sh BUILD_DIR [WORK_DIR] [MEMORY_MB] [SIZES]
#   BUILD_DIR  a build of the project (its bin/delvekit-build is measured)
#   WORK_DIR   where the corpora go (default: a temporary directory, removed afterwards)
#   MEMORY_MB  the builder's --memory (default 64), so the larger corpora are sorted on disk
#   SIZES      the corpus sizes (default "10000 100000 1000000")
# Environment:
#   ROUNDS=N     builds each corpus N times with each system, one round after the other (a
#                row per round, each with the load average at its start; default 1)
#   CPUS=LIST    runs the measured commands under taskset -c LIST (for instance 7-14), so
#                that they share only those CPUs with other work
#   TEXT_SIZES   the sizes of the text-form comparison below (default: those of SIZES up to
#                1,000,000: the UTF-8 form of a larger multi-script corpus has more postings
#                than the 2 GiB that posting offsets address)
# Needs sqlite3 (Debian package sqlite3, with FTS5) and /usr/bin/time (package time); the
# test command needs neither.
#
# For each size: the corpus (deterministic, seed 1, no year table) is generated as tagged
# text for delvekit-build and, outside the timing, as a tab-separated file of the same
# fields for SQLite. Past 2,000,000 records the generated titles are more terms than an
# index holds, so the TITLE index (whole titles, which FTS5 has no counterpart of) is left
# out, as bench/search_bench.sh does. Timed: `delvekit-build build` of the tagged text (records, postings,
# index levels, configuration, help); `sqlite3` importing the tab-separated file into a
# table, indexing the indexed fields (Title, Author, Category, Year, Abstract) in an FTS5
# table over it, and merging the FTS5 index into one segment ('optimize'). Reported: wall
# seconds, CPU seconds (user + system, all threads), peak resident set, postings per second
# (postings over wall seconds), how many times longer FTS5 takes (wall) and its inverse,
# delvekit-build's wall time as a fraction of FTS5's (dk/fts). The load average is printed
# before and after, and with each row (at the start of its round): other work on the machine
# slows a build that runs on several threads more than one that runs on one.
#
# Then the text forms: for each size, a multi-script corpus (generate --multi-script: words
# in Latin, Polish, Greek, Cyrillic and Japanese, every record mixing them) and the ASCII
# corpus above are each built twice from the same input, --encoding utf-8 and --encoding
# cp437 (the code page 437 form transliterates, "?" where nothing fits). Reported: wall and
# CPU seconds of both, the postings of both, and utf8/cp437, the wall time of the UTF-8
# form over that of the code page 437 form (the goal: at most 1.5).
set -eu

BUILD_DIR=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR] [MEMORY_MB] [SIZES]}" && pwd)
TOOL="$BUILD_DIR/bin/delvekit-build"
MEMORY=${3:-64}
SIZES=${4:-"10000 100000 1000000"}
ROUNDS=${ROUNDS:-1}
PIN=
[ -n "${CPUS:-}" ] && PIN="taskset -c $CPUS"
if [ -z "${TEXT_SIZES+set}" ]; then
    TEXT_SIZES=
    for N in $SIZES; do [ "$N" -le 1000000 ] && TEXT_SIZES="$TEXT_SIZES $N"; done
fi
if [ $# -ge 2 ] && [ -n "$2" ]; then
    WORK=$2
    mkdir -p "$WORK"
    CLEAN=
else
    WORK=$(mktemp -d)
    CLEAN=$WORK
fi
TIME=/usr/bin/time
for tool in "$TIME" sqlite3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "build_bench: $tool is missing (Debian packages: time, sqlite3)" >&2
        exit 1
    fi
done

# The tagged corpus as tab-separated lines: Title, Author, Category, Year, Abstract, Table;
# continuation lines joined by blanks.
to_tsv() {
    awk 'function flush() { if (have) print t "\t" a "\t" c "\t" y "\t" ab "\t" tb; have = 0; t = a = c = y = ab = tb = ""; key = "" }
         /^$/ { flush(); next }
         /^[ \t]/ { v = substr($0, 2); if (v == ".") v = ""; gsub(/[\t"]/, " ", v)
                    if (key == "Abstract") ab = ab " " v; else if (key == "Table") tb = tb " " v; next }
         { have = 1; i = index($0, ":"); key = substr($0, 1, i - 1); v = substr($0, i + 2); gsub(/[\t"]/, " ", v)
           if (key == "Title") t = v; else if (key == "Author") a = v; else if (key == "Category") c = v
           else if (key == "Year") y = v; else if (key == "Abstract") ab = v; else if (key == "Table") tb = v }
         END { flush() }' "$1"
}

# measure NAME COMMAND...: runs the command under time; sets SECS (wall), CPU (user + system
# seconds, all threads) and RSS_MB.
measure() {
    name=$1
    shift
    $PIN "$TIME" -f "%e %M %U %S" -o "$D/time.$name" "$@" >"$D/out.$name" 2>"$D/err.$name" || {
        echo "build_bench: $name failed:" >&2
        cat "$D/err.$name" >&2
        exit 1
    }
    set -- $(tail -n 1 "$D/time.$name")
    SECS=$1
    RSS_MB=$(awk -v k="$2" 'BEGIN { printf "%.1f", k / 1024 }')
    CPU=$(awk -v u="$3" -v s="$4" 'BEGIN { printf "%.2f", u + s }')
}

load() { cut -d' ' -f1 /proc/loadavg; }
echo "machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start${PIN:+; measured under $PIN}"
printf '%-9s %11s %5s | %7s %7s %7s %11s | %7s %7s %7s | %6s %6s\n' records postings load dk_s dk_cpu dk_MB postings/s fts_s fts_cpu fts_MB fts/dk dk/fts
for N in $SIZES; do
    D="$WORK/c$N"
    rm -rf "$D"
    mkdir -p "$D"
    "$TOOL" generate --records "$N" --seed 1 --no-year-table --base BENCH -o "$D/corpus.txt" --definition "$D/corpus.def"
    if [ "$N" -gt 2000000 ]; then
        awk '/^Index: TITLE$/ { skip = 1; next } skip && /^$/ { skip = 0; next } !skip' \
            "$D/corpus.def" >"$D/corpus.def.tmp" && mv "$D/corpus.def.tmp" "$D/corpus.def"
    fi
    to_tsv "$D/corpus.txt" >"$D/corpus.tsv"
    cat >"$D/load.sql" <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TABLE recs(rowid INTEGER PRIMARY KEY, title TEXT, author TEXT, category TEXT, year TEXT, abstract TEXT, tab TEXT);
CREATE TABLE raw(title TEXT, author TEXT, category TEXT, year TEXT, abstract TEXT, tab TEXT);
.mode tabs
.import $D/corpus.tsv raw
INSERT INTO recs(title, author, category, year, abstract, tab) SELECT * FROM raw;
DROP TABLE raw;
CREATE VIRTUAL TABLE fts USING fts5(title, author, category, year, abstract, content='recs', content_rowid='rowid');
INSERT INTO fts(rowid, title, author, category, year, abstract) SELECT rowid, title, author, category, year, abstract FROM recs;
INSERT INTO fts(fts) VALUES('optimize');
SQL
    ROUND=0
    while [ "$ROUND" -lt "$ROUNDS" ]; do
        ROUND=$((ROUND + 1))
        rm -rf "$D/db" "$D/fts.db"
        sync
        LOAD=$(load)
        measure dk "$TOOL" build --quiet --memory "$MEMORY" --def "$D/corpus.def" "$D/corpus.txt" -o "$D/db"
        DK_S=$SECS
        DK_CPU=$CPU
        DK_MB=$RSS_MB
        POSTINGS=$(sed -n 's/.* records, \([0-9]*\) postings written.*/\1/p' "$D/err.dk")
        measure fts sqlite3 "$D/fts.db" ".read $D/load.sql"
        FTS_S=$SECS
        FTS_CPU=$CPU
        FTS_MB=$RSS_MB
        awk -v n="$N" -v p="$POSTINGS" -v l="$LOAD" -v ds="$DK_S" -v dc="$DK_CPU" -v dm="$DK_MB" -v fs="$FTS_S" -v fc="$FTS_CPU" -v fm="$FTS_MB" 'BEGIN {
            printf "%-9d %11d %5.1f | %7.2f %7.2f %7.1f %11.0f | %7.2f %7.2f %7.1f | %6.1f %6.3f\n", n, p, l, ds, dc, dm, (ds > 0 ? p / ds : 0), fs, fc, fm, (ds > 0 ? fs / ds : 0), (fs > 0 ? ds / fs : 0) }'
    done
    rm -rf "$D"
done

echo
echo "text forms: the same input built as UTF-8 and as code page 437"
printf '%-9s %-7s | %7s %7s %11s | %7s %7s %11s | %10s\n' records corpus utf8_s utf8_cpu utf8_post cp437_s cp437_cpu cp437_post utf8/cp437
for N in $TEXT_SIZES; do
    for KIND in scripts ascii; do
        D="$WORK/t$N$KIND"
        rm -rf "$D"
        mkdir -p "$D"
        FLAG=
        [ "$KIND" = scripts ] && FLAG=--multi-script
        "$TOOL" generate --records "$N" --seed 1 --no-year-table $FLAG --base BENCH -o "$D/corpus.txt" --definition "$D/corpus.def"
        sync
        measure utf8 "$TOOL" build --quiet --memory "$MEMORY" --encoding utf-8 --def "$D/corpus.def" "$D/corpus.txt" -o "$D/u8"
        U_S=$SECS
        U_CPU=$CPU
        U_P=$(sed -n 's/.* records, \([0-9]*\) postings written.*/\1/p' "$D/err.utf8")
        rm -rf "$D/u8"
        measure cp437 "$TOOL" build --quiet --memory "$MEMORY" --encoding cp437 --def "$D/corpus.def" "$D/corpus.txt" -o "$D/cp"
        C_S=$SECS
        C_CPU=$CPU
        C_P=$(sed -n 's/.* records, \([0-9]*\) postings written.*/\1/p' "$D/err.cp437")
        awk -v n="$N" -v k="$KIND" -v us="$U_S" -v uc="$U_CPU" -v up="$U_P" -v cs="$C_S" -v cc="$C_CPU" -v cp="$C_P" 'BEGIN {
            printf "%-9d %-7s | %7.2f %7.2f %11d | %7.2f %7.2f %11d | %10.2f\n", n, k, us, uc, up, cs, cc, cp, (cs > 0 ? us / cs : 0) }'
        rm -rf "$D"
    done
done
echo "machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
[ -n "$CLEAN" ] && rm -rf "$CLEAN"
exit 0
