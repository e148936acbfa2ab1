#!/usr/bin/env bash
# Runs the fuzz harnesses:  fuzz/run.sh [SECONDS] [HARNESS...]
#
# Builds the fuzz build (clang, libFuzzer, ASan + UBSan) in build-fuzz/, writes the seed
# corpora from the small databases fuzz_seeds builds, and runs every harness (or those
# named) for SECONDS each (default 60) on its corpus and its regression inputs
# (fuzz/regressions/NAME). DKFUZZ_JOBS harnesses run at once (default: half the cores).
# A finding is saved as build-fuzz/findings/NAME/crash-* (or leak-, timeout-, oom-); copy
# it to fuzz/regressions/NAME/ once fixed. Exit status 1 when any harness found something.
# The harnesses' working files go to DKFUZZ_TMPDIR (default /dev/shm where it can be written).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
shift || true
out=$top/build-fuzz
jobs=${DKFUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}

if [ -z "${DKFUZZ_NO_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDELVEKIT_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$out" -j"$(nproc)" >/dev/null
fi
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$out"/fuzz/fuzz_*; do
    n=$(basename "$f"); n=${n#fuzz_}
    [ "$n" = seeds ] || harnesses+=("$n")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export DELVEKIT_SRC=$top
# The harnesses write their database files for every input: on a memory file system that
# is no disk work (ext4 flushes a file rewritten by truncation when it is closed).
if [ -z "${DKFUZZ_TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then DKFUZZ_TMPDIR=/dev/shm; fi
export TMPDIR=${DKFUZZ_TMPDIR:-${TMPDIR:-/tmp}}
mkdir -p "$out/seeds" "$out/logs"
"$out/fuzz/fuzz_seeds" "$out/seeds" >/dev/null

run_one() {
  local name=$1 corpus=$out/corpus/$1 findings=$out/findings/$1
  mkdir -p "$corpus" "$findings" "$top/fuzz/regressions/$name"
  cp -n "$out/seeds/$name"/* "$corpus/" 2>/dev/null || true
  local status=0
  "$out/fuzz/fuzz_$name" "$corpus" "$top/fuzz/regressions/$name" -max_total_time="$secs" \
    -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$out/logs/$name.log" 2>&1 || status=$?
  local execs
  execs=$(grep -a 'stat::number_of_executed_units' "$out/logs/$name.log" | awk '{print $2}' | tail -1)
  if [ $status -eq 0 ]; then
    printf '%-14s ok       %10s executions in %ss\n' "$name" "${execs:-?}" "$secs"
  else
    printf '%-14s FINDING  (exit %d) see %s and %s\n' "$name" "$status" "$out/logs/$name.log" "$findings"
    return 1
  fi
}
export -f run_one
export out secs top
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
