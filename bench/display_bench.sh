#!/bin/sh
# Record display benchmark: the browse list's PgDn, G to the last hit and the full
# display's + on a result holding every record of a synthetic database from
# delvekit-build's generator (1,000,000 records by default).
#
# Usage: bench/display_bench.sh [WORK_DIR] [RECORDS] [KEYS]
#   WORK_DIR  where the corpus and the database go (default /tmp/delvekit-display-bench;
#             kept, so a second run skips the build)
#   RECORDS   records of the corpus (default 1000000)
#   KEYS      PgDn and + keystrokes timed (default 2000)
# Needs python3 for the cold-cache run (skipped without it).
# Each keystroke is timed from the program's poll before it to its poll after it, on the
# headless screen (no terminal output); the table gives mean, median, 99th percentile and
# the first of each, and the most hit-file blocks one keystroke read.
set -eu

SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=${1:-/tmp/delvekit-display-bench}
N=${2:-1000000}
KEYS=${3:-2000}
BUILD="$SRC/build-bench"

echo "== building the programs (Release) in $BUILD"
cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DDELVEKIT_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" -j8 --target delvekit-build display_bench >/dev/null

mkdir -p "$WORK"
DB="$WORK/db"
if [ ! -f "$DB/BENCH.cfg" ] || [ "$(cat "$WORK/records" 2>/dev/null)" != "$N" ]; then
    echo "== generating and building a database of $N records"
    rm -rf "$DB"
    "$BUILD/bin/delvekit-build" generate --records "$N" --seed 1 --no-year-table --base BENCH \
        -o "$WORK/corpus.txt" --definition "$WORK/corpus.def"
    "$BUILD/bin/delvekit-build" build --quiet --memory 256 --def "$WORK/corpus.def" "$WORK/corpus.txt" -o "$DB" \
        2>"$WORK/build.log"
    rm -f "$WORK/corpus.txt"
    echo "$N" >"$WORK/records"
fi

echo "== timing, warm page cache (record file $(du -h "$DB/BENCH.REC" | cut -f1))"
cd "$DB"
"$BUILD/bench/display_bench" BENCH "E=$DB" "$KEYS"
# The same after the record file's and the hit file's pages were dropped from the page
# cache (posix_fadvise DONTNEED on those two files only; nothing else is disturbed).
if command -v python3 >/dev/null 2>&1; then
    python3 -c 'import os,sys
for p in sys.argv[1:]:
    fd = os.open(p, os.O_RDONLY); os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED); os.close(fd)' \
        BENCH.REC leftside.gbg
    echo "== timing, the record and hit files dropped from the page cache first"
    "$BUILD/bench/display_bench" BENCH "E=$DB" "$KEYS" --reuse-hits
fi
rm -f leftside.gbg
