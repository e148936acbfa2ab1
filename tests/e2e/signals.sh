#!/usr/bin/env bash
# SIGTERM and Ctrl-C leave a usable terminal; Ctrl-C ends with status 130 and deletes the
# temporary hit files as Quit does.
source "$(dirname "$0")/lib.sh"
make_db
start_shell
keys "cd $WORK && $BIN/delvekit DB E=$WORK; echo EXIT=\$?" Enter
wait_for 'No current query conditions'
pkill -TERM -f "bin/delvekit DB E=$WORK"
wait_for 'EXIT=143'
keys "clear; stty -a | tr ' ' '\n' | grep -x -e echo -e icanon; echo STTY-DONE" Enter
wait_for '^STTY-DONE$'
screen | grep -qx 'echo' && screen | grep -qx 'icanon' || { echo "terminal modes not restored" >&2; screen >&2; exit 1; }
keys "clear" Enter
touch "$WORK/leftside.gbg" "$WORK/riteside.gbg"
keys "$BIN/delvekit DB E=$WORK; echo EXIT=\$?" Enter
wait_for 'No current query conditions'
keys C-c
wait_for 'EXIT=130'
[ ! -e "$WORK/leftside.gbg" ] && [ ! -e "$WORK/riteside.gbg" ] || { echo "temporary files left" >&2; exit 1; }
echo PASS
