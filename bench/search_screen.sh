#!/usr/bin/env bash
# The program's Search against delvekit-search on the same query: the benchmark's 14-set
# query (Q7 of search_bench.sh), loaded in the program with File / Load, searched with S in
# a real terminal (tmux), timed from the key to the last chunk of the screen that shows the
# hits (the program writes the result file and fills the hit buffer, as it always does);
# then `delvekit-search --addresses` on the same set file, timed by search_time.
#
# Usage: bench/search_screen.sh WORK_DIR [ROUNDS] [QUERY]
#   WORK_DIR  a directory that search_bench.sh prepared (its db/ and q/ are used)
#   ROUNDS    searches of each (default 5)
#   QUERY     the query's name in q/ (default Q7)
# Every measured process runs on CPUs 7 to 14 (taskset), as in search_bench.sh. Needs tmux
# and python3.
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$(cd "$1" && pwd)
ROUNDS=${2:-5}
QUERY=${3:-Q7}
BUILD="$SRC/build-bench"
TIMER="$BUILD/bench/search_time"
PIN="taskset -c 7-14"
source "$SRC/tests/e2e/lib.sh" "$BUILD/bin"
for f in "$BENCH/db/BENCH.cfg" "$BENCH/q/$QUERY.SET" "$TIMER"; do
  [ -e "$f" ] || { echo "search_screen: $f is missing (run search_bench.sh first)" >&2; exit 1; }
done
command -v python3 >/dev/null || { echo "search_screen: python3 is needed" >&2; exit 1; }
DB=$(realpath "$BENCH/db")
# The program runs in the database's directory (its hit files go there) and loads the set
# file from it; the copy and the hit files are removed at the end.
SET="$DB/DKSCREEN.SET"
cp "$BENCH/q/$QUERY.SET" "$SET"
trap 'rm -f "$SET" "$DB/leftside.gbg" "$DB/riteside.gbg" "$DB/hits.gbg" "$DB/merged.txt"; cleanup' EXIT
now_us() { echo $(( $(date +%s%N) / 1000 )); }
echo "== $QUERY, $ROUNDS rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The program: File / Load of SEARCH.SET, then S, ROUNDS times.
start_shell
tmux_ pipe-pane -t e2e "exec python3 -u $SRC/bench/stamp_output.py $WORK/stamps"
keys "clear" Enter; wait_for "READY"
keys "cd $DB && DELVEKIT_NOMOUSE=1 $PIN $BUILD/bin/delvekit BENCH E=$DB; echo EXIT=\$?" Enter
wait_for 'No current query conditions'
keys f; wait_for 'Load a search set from a file'
keys l; wait_for 'QK FILE SELECT'
wait_for 'DKSCREEN\.SET'
keys d; keys Enter
wait_for '╔═════╦'
screen_ms=()
for r in $(seq 1 "$ROUNDS"); do
  sleep 0.3
  t0=$(now_us)
  keys s
  wait_for 'HITS: +[1-9]'
  wait_for 'Display the current hits'
  sleep 0.3
  took=$(awk -v t0="$t0" '$1 >= t0 + 0 { t = $1 } END { if (t) printf "%.0f\n", t - t0; else print -1 }' "$WORK/stamps")
  hits=$(screen | sed -n 's/.*HITS: *\([0-9][0-9]*\).*/\1/p' | head -1)
  screen_ms+=("$(awk -v t="$took" 'BEGIN { printf "%.1f", t / 1000 }')")
done
keys q; wait_for 'EXIT=0'
tmux_ kill-server

# delvekit-search on the same set file, its addresses written out (to /dev/null).
batch_ms=()
for r in $(seq 1 "$ROUNDS"); do
  set -- $(cd "$DB" && $TIMER /dev/null "$WORK/err" $PIN "$BUILD/bin/delvekit-search" BENCH "E=$DB" "$SET" --addresses)
  batch_ms+=("$(awk -v t="$1" 'BEGIN { printf "%.1f", t * 1000 }')")
done
n=$(cd "$DB" && "$BUILD/bin/delvekit-search" BENCH "E=$DB" "$SET")
[ "$n" = "$hits" ] || echo "search_screen: the program shows $hits hits, delvekit-search counts $n" >&2
best() { printf '%s\n' "$@" | sort -n | head -1; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf 'program Search (ms):          %s  best %s  median %s\n' "${screen_ms[*]}" "$(best "${screen_ms[@]}")" "$(median "${screen_ms[@]}")"
printf 'delvekit-search --addresses:  %s  best %s  median %s\n' "${batch_ms[*]}" "$(best "${batch_ms[@]}")" "$(median "${batch_ms[@]}")"
awk -v s="$(best "${screen_ms[@]}")" -v b="$(best "${batch_ms[@]}")" -v sm="$(median "${screen_ms[@]}")" \
  -v bm="$(median "${batch_ms[@]}")" -v h="$hits" \
  'BEGIN { printf "hits %d; program / delvekit-search: best %.2f, median %.2f\n", h, s / b, sm / bm }'
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
