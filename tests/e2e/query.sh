#!/usr/bin/env bash
# A new user's first query on a database built by delvekit-build: Add opens the index
# list, a typed prefix finds the index, typing finds the term, Enter puts the set in the
# query panel, Search reports the hits and moves the selection to Display.
source "$(dirname "$0")/lib.sh"
"$BIN/delvekit-build" generate --records 300 --seed 7 --base SMALL -o "$WORK/c.txt" --definition "$WORK/c.def" >/dev/null
"$BIN/delvekit-build" build --quiet --def "$WORK/c.def" "$WORK/c.txt" -o "$WORK" >/dev/null 2>&1
start_shell
keys "cd $WORK && $BIN/delvekit SMALL E=$WORK; echo EXIT=\$?" Enter
wait_for 'No current query conditions'
keys a
wait_for 'SELECT INDEX'
keys w
wait_for '║ w +║'
keys Enter
wait_for 'ENTER SEARCH TERM'
keys ban
wait_for '^ *║ +WORDS +║ ║ ban'
keys Enter
wait_for '║     ║ WORDS +║ BAN +║ +[0-9]+ ║'
keys s
wait_for 'HITS: +[0-9]+'
hits=$(screen | sed -n 's/.*HITS: *\([0-9][0-9]*\).*/\1/p')
[ "$hits" -gt 0 ] || { echo "no hits for BAN" >&2; exit 1; }
wait_for 'Display the current hits'
keys q
wait_for 'EXIT=0'
echo PASS
