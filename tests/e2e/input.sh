#!/usr/bin/env bash
# Keys, mouse and attributes as a terminal user meets them: the wheel scrolls the term
# list and the keypad's digits type digits in the term browser; the main menu follows the
# pointer, a tap on a File-menu option chooses it and a tap on Quit quits; on a terminal
# without colour (vt100) the selection bar is the one reversed line of the term list, and
# Quit's cleared screen reaches a terminal without an alternate screen; under TERM=linux
# Shift-Tab arrives and no mouse is asked for.
source "$(dirname "$0")/lib.sh"
make_small_db

start_shell xterm-256color
open_term_browser SMALL
# The wheel scrolls the term list as Down would: the bar leaves the first term.
first=$(screen | sed -n 8p)
sgr() { keys -H $(printf '%s' "$1" | od -An -tx1); }
sgr $'\e[<65;50;12M'
for i in $(seq 1 200); do [ "$(screen | sed -n 8p)" != "$first" ] && break; sleep 0.05; done
[ "$(screen | sed -n 8p)" != "$first" ] || { echo "the wheel did not scroll" >&2; screen >&2; exit 1; }
keys KP1 KP2 KP7 KP0 KP+ KP.
wait_for '║ 1270\+\. +║'
keys Escape Escape
wait_for 'Add a set to the current query'
# Mouse reports as the terminal writes them (SGR, 1-based column;row): the pointer moved
# onto Search selects it; a tap on Quit, press and release in one write, quits.
sgr $'\e[<35;40;13M'
sgr $'\e[<35;10;23M'
wait_for 'Search for specified records'
keys f
wait_for 'Save a search set to a file'
sgr $'\e[<0;21;23M\e[<0;21;23m'  # a tap on "Save": no query yet
wait_for 'NO QUERY SPECIFIED YET'
keys Space
wait_for 'Save/Load a search set File'
# The program asked for any-motion tracking with SGR reports, and turned both off at the end.
flags=$(tmux_ display -p -t e2e '#{mouse_any_flag}#{mouse_sgr_flag}')
[ "$flags" = 11 ] || { echo "mouse modes while running: $flags (want 11)" >&2; exit 1; }
sgr $'\e[<0;48;23M\e[<0;48;23m'
wait_for 'EXIT=0'
flags=$(tmux_ display -p -t e2e '#{mouse_any_flag}#{mouse_sgr_flag}')
[ "$flags" = 00 ] || { echo "mouse modes after Quit: $flags (want 00)" >&2; exit 1; }
tmux_ kill-session -t e2e

start_shell vt100
open_term_browser SMALL
# A vt100 sends no mouse reports: none are asked for.
flags=$(tmux_ display -p -t e2e '#{mouse_any_flag}#{mouse_sgr_flag}')
[ "$flags" = 00 ] || { echo "mouse modes on a vt100: $flags (want 00)" >&2; exit 1; }
wait_for '[A-Z]{2,} +[0-9]+ +[║█]'
attrs=$(tmux_ capture-pane -p -e -t e2e)
# A term line: its attributes, blanks, the term, blanks, its count.
reversed=$(grep -cE $'7m(\e\\[[0-9;]*m)* +[A-Z]{2,} +[0-9]+' <<<"$attrs" || true)
plain=$(grep -cE $'\e\\[0m(\e\\[[0-9;]*m)* +[A-Z]{2,} +[0-9]+' <<<"$attrs" || true)
if [ "$reversed" != 1 ] || [ "$plain" -lt 5 ]; then
  echo "vt100: $reversed reversed and $plain plain term lines (want 1 and the rest)" >&2
  cat -v <<<"$attrs" >&2
  exit 1
fi
keys Escape Escape
wait_for 'Add a set to the current query'
keys q
wait_for 'EXIT=0'
if screen | grep -q 'SEARCH AND RETRIEVAL\|Add a set'; then echo "program text left on a vt100" >&2; screen >&2; exit 1; fi
tmux_ kill-session -t e2e

# TERM=linux: Shift-Tab (the console's "ESC [ Z") starts an adjacency pair; the console
# reports no mouse, so none is asked for.
start_shell linux
open_term_browser SMALL
flags=$(tmux_ display -p -t e2e '#{mouse_any_flag}#{mouse_sgr_flag}')
[ "$flags" = 00 ] || { echo "mouse modes on the Linux console: $flags (want 00)" >&2; exit 1; }
keys BTab
wait_for '║ [A-Z]+ +ADJ +║'
keys Escape Escape Escape
wait_for 'Add a set to the current query'
keys q
wait_for 'EXIT=0'
echo PASS
