#!/usr/bin/env bash
# The program starts on a database in a real terminal, shows its main screen, and Quit
# returns to a clean shell prompt.
source "$(dirname "$0")/lib.sh"
make_db
start_shell
keys "cd $WORK && $BIN/delvekit DB E=$WORK; echo EXIT=\$?" Enter
wait_for 'MERU CD-ROM SEARCH AND RETRIEVAL SOFTWARE'
wait_for 'END TO END DATABASE'
wait_for 'No current query conditions'
wait_for 'Add  Search  Display  Clear  Edit  SetFile  Quit'
keys Right
wait_for 'Search for specified records'
keys s
wait_for 'NO QUERY SPECIFIED YET'
keys Space
wait_for 'Add a set to the current query'
keys q
wait_for 'EXIT=0'
# The screen is the shell's again: no program text left over.
if screen | grep -q 'SEARCH AND RETRIEVAL'; then echo "program text left on the screen" >&2; exit 1; fi
# The program with too few arguments ends with the usage status and says how to start it.
keys "$BIN/delvekit; echo EXIT=\$?" Enter
wait_for 'HELP|Strike any key'
keys Escape
wait_for 'EXIT=2'
echo PASS
