#!/usr/bin/env bash
# Screen change latency in a real terminal (tmux), with the mouse on: the time from a key
# sent to the terminal to the new screen's text appearing in it, for Display (main menu to
# browse list), Enter (to the full record), Esc (back to the list), F1 (help), F8 (output
# menu) and F10 (full record to the main menu). The same again with DELVEKIT_NOMOUSE=1.
#
# Usage: bench/screen_latency.sh [BIN_DIR] [ROUNDS]
#   BIN_DIR  the programs (default build/bin of the source tree)
#   ROUNDS   times each change is measured (default 20)
# The program's output is copied (tmux pipe-pane) to a reader that stamps every chunk with
# the time it arrived; a change's time is from just before tmux send-keys to the last
# chunk of the redraw, once the new screen's text is seen in the pane. It includes tmux's
# delivery of the key and of the output. Esc includes the program's escape-sequence wait
# (25 ms; tmux's escape-time is 0 here). Needs tmux and python3.
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BIN=$(cd "${1:-$SRC/build/bin}" && pwd)
ROUNDS=${2:-20}
source "$SRC/tests/e2e/lib.sh" "$BIN"

make_small_db

command -v python3 >/dev/null || { echo "screen_latency: python3 is needed" >&2; exit 1; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }

# Sends a key, waits for the pattern and a quiet 50 ms, and appends the milliseconds from
# the key to the last chunk of output to the file of name.
timed() {
  local name=$1 key=$2 pattern=$3 t0 took
  screen | grep -Eq -- "$pattern" && { echo "$name: '$pattern' is on the screen before $key" >&2; exit 1; }
  t0=$(now_us)
  keys "$key"
  wait_for "$pattern" >/dev/null
  sleep 0.05
  # In awk's floating point: exact for microseconds since 1970.
  took=$(awk -v t0="$t0" '$1 >= t0 + 0 { t = $1 } END { if (t) printf "%.0f\n", t - t0; else print -1 }' "$WORK/stamps")
  [ "$took" -ge 0 ] || { echo "$name: no output after the key" >&2; exit 1; }
  echo "$took" >>"$WORK/t_$name"
}

# One session: the word set, Search, then every change ROUNDS times.
measure() {
  local label=$1 nomouse=$2 r
  rm -f "$WORK"/t_* "$WORK/stamps"
  start_shell
  tmux_ pipe-pane -t e2e "exec python3 -u $SRC/bench/stamp_output.py $WORK/stamps"
  keys "clear" Enter; wait_for "READY"; sleep 0.2
  keys "cd $WORK && DELVEKIT_NOMOUSE=$nomouse $BIN/delvekit SMALL E=$WORK; echo EXIT=\$?" Enter
  wait_for 'No current query conditions'
  keys a; wait_for 'SELECT INDEX'
  keys w; wait_for '║ w +║'
  keys Enter; wait_for 'ENTER SEARCH TERM'
  keys b; wait_for '║ b'
  keys Enter; wait_for '║     ║ WORDS? +║ [A-Z]'
  keys s; wait_for 'Display the current hits'
  for r in $(seq 1 "$ROUNDS"); do
    timed display d '<G>  Goto Rec'
    timed enter Enter 'Display Opts'
    timed esc Escape '<G>  Goto Rec'
    timed f1 F1 'Database info'
    keys Escape; wait_for '<G>  Goto Rec'
    timed f8 F8 'eXit'
    keys Escape; wait_for '<G>  Goto Rec'
    sleep 0.05; screen | grep -q 'eXit' && { keys Escape; sleep 0.1; }
    timed enter Enter 'Display Opts'
    timed f10 F10 'Display the current hits'
  done
  keys q; wait_for 'EXIT=0'
  tmux_ kill-server
  printf '%s\n' "== $label: milliseconds from the key to the new screen ($ROUNDS rounds)"
  printf '%-8s %8s %8s %8s\n' change median p90 max
  for name in display enter esc f1 f8 f10; do
    sort -n "$WORK/t_$name" | awk -v n="$name" '{ v[NR] = $1 } END {
      m = v[int((NR + 1) / 2)]; p = v[int(NR * 0.9 + 0.999)]; x = v[NR]
      printf "%-8s %8.1f %8.1f %8.1f\n", n, m / 1000, p / 1000, x / 1000 }'
  done
}

measure "mouse on (TERM=xterm-256color)" 0
measure "mouse off (DELVEKIT_NOMOUSE=1)" 1
