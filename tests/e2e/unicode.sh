#!/usr/bin/env bash
# UTF-8 text in a real terminal under a UTF-8 locale: double-width characters reach it
# whole and keep the columns after them in place, a wide character is never cut at the
# last column, combining marks stay on their letter, and code page 437 text
# keeps its glyphs.
source "$(dirname "$0")/lib.sh"
DEMO=$2
start_shell
# The last line holds a letter newer than this C library's tables (U+1E4D0): "?" on the
# screen, and a notice on standard error at the end. (A C library that knows the letter
# draws it, and there is no notice.)
newer=$(printf 'k\xf0\x9e\x93\x90|\n' | LC_ALL=C.UTF-8 wc -L)
if [ "$newer" = 2 ]; then last_row='k?|'; else last_row=$(printf 'k\xf0\x9e\x93\x90|'); fi
keys "$DEMO 'a中文b|' 'Москва|' 'e$(printf '\xcc\x81')x|' '$(printf '%079d' 0)中z' 'k$(printf '\xf0\x9e\x93\x90')|' 2>$WORK/err; echo EXIT=\$?" Enter
# The demo's own READY, in its box (the shell's prompt also says READY).
wait_for '│ READY'
row() { screen | sed -n "$1p"; }
[ "$(row 1 | sed 's/ *$//')" = "DEMO café ╔═╗" ] || { echo "code page 437 row: $(row 1)" >&2; exit 1; }
[ "$(row 3 | sed 's/ *$//')" = "a中文b|" ] || { echo "wide row: $(row 3)" >&2; exit 1; }
[ "$(row 4 | sed 's/ *$//')" = "Москва|" ] || { echo "Cyrillic row: $(row 4)" >&2; exit 1; }
[ "$(row 5 | sed 's/ *$//')" = "$(printf 'e\xcc\x81x|')" ] || { echo "mark row: $(row 5)" >&2; exit 1; }
# 79 zeros, then a blank in column 79 where the wide character would be cut; that blank
# ends the string's 80 cells.
[ "$(row 6 | sed 's/ *$//')" = "$(printf '%079d' 0)" ] || { echo "edge row: [$(row 6)]" >&2; exit 1; }
[ "$(row 7 | sed 's/ *$//')" = "$last_row" ] || { echo "next row: $(row 7)" >&2; exit 1; }
# Line drawing as before.
[ "$(row 25 | sed "s/ *$//")" = "          └───────────────────┘" ] || { echo "box row: $(row 25)" >&2; exit 1; }
# Half a wide character overwritten: the other half shows blank, the rest stays in place.
keys x
wait_for '│ AGAIN'
[ "$(row 3 | sed 's/ *$//')" = "a X文b|" ] || { echo "overwritten wide row: $(row 3)" >&2; exit 1; }
[ "$(row 4 | sed 's/ *$//')" = "Xосква|" ] || { echo "overwritten row: $(row 4)" >&2; exit 1; }
keys q
wait_for 'EXIT=0'
if [ "$newer" = 2 ]; then
  grep -q 'could not be drawn' "$WORK/err" || { echo "no notice: $(cat "$WORK/err")" >&2; exit 1; }
  [ "$(grep -c delvekit "$WORK/err")" -eq 1 ] || { echo "notice not once: $(cat "$WORK/err")" >&2; exit 1; }
fi
echo "unicode e2e passed"
