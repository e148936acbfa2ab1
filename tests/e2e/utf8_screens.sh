#!/usr/bin/env bash
# UTF-8 databases in a real terminal under a UTF-8 locale, as a new user would: a small
# CSV with Russian, Japanese and Greek records lists them whole in the browse list, the
# columns after double-width characters in place; on a Greek-English dictionary a word
# typed without its accents positions the term browser on the accented term, and the
# record shows it highlighted.
source "$(dirname "$0")/lib.sh"
SRC=$2
mkdir "$WORK/db"
printf 'headword,text\nМосква,столица России note\n東京,日本の首都 東京 note\nσπίτι,το σπίτι μας note\n' >"$WORK/w.csv"
"$BIN/delvekit-build" build --quiet "$WORK/w.csv" -o "$WORK/db" >/dev/null 2>&1
grep -q '^/E=UTF-8' "$WORK/db/W.cfg" || { echo "not a UTF-8 database" >&2; exit 1; }
start_shell
row() { screen | sed -n "$1p"; }
fail() { echo "utf8 screens: $*" >&2; screen >&2; exit 1; }

# The three records in the browse list: each column starts where the format puts it,
# whatever cells the characters before it take.
keys "cd $WORK/db && $BIN/delvekit W E=$WORK/db; echo EXIT=\$?" Enter
wait_for 'No current query conditions'
keys a
wait_for 'SELECT INDEX'
keys a
keys Enter
wait_for 'ENTER SEARCH TERM'
keys note
wait_for '║ note'
keys Enter
wait_for '║ +NOTE'
search_for_hits
[ "$hits" = 3 ] || fail "hits: $hits"
keys d
wait_for 'RECORD 1 +OF 3 +RETRIEVED'
screen | grep -Eq 'Москва {33}столица России note' || fail "Russian row not aligned"
screen | grep -Eq '東京 {35}日本の首都 東京 note' || fail "Japanese row not aligned"
keys F10
wait_for 'Display the current hits'
keys q
wait_for 'EXIT=0'

# A dictionary as Debian ships it (a cut of FreeDict's Greek-English), built without a
# definition: σπιτι typed without its accent positions the term browser on ΣΠΙΤΙ, Search
# and Display list its entry, and Enter shows the Greek text with the term highlighted.
keys clear Enter
"$BIN/delvekit-build" build --quiet "$SRC/tests/data/dictd/freedict-ell-eng.index" -o "$WORK/ell" >/dev/null 2>&1
keys "cd $WORK/ell && $BIN/delvekit ELLENG E=$WORK/ell; echo EXIT=\$?" Enter
wait_for 'No current query conditions'
row 2 | grep -q 'ελληνικά-English FreeDict' || fail "title not drawn in UTF-8"
keys a
wait_for 'SELECT INDEX'
keys h
wait_for '║ h +║'
keys Enter
wait_for 'ENTER SEARCH TERM'
keys 'σπιτι'
wait_for '║ σπιτι'
screen | grep -Eq '║ +ΣΠΙΤΙ +1 ║' || fail "the term not listed"
# Enter takes the current term: the entry field then holds it.
keys Enter
wait_for '║ +ΣΠΙΤΙ'
search_for_hits
[ "$hits" = 1 ] || fail "hits: $hits"
keys d
wait_for 'RECORD 1 +OF 1 +RETRIEVED'
screen | grep -Eq 'σπίτι .*1\. house, home, habitation 2\. home' || fail "the entry not listed (a paragraph mark is a blank)"
keys Enter
wait_for 'Display Opts'
screen | grep -q 'Headword .*σπίτι' || fail "the headword not shown"
screen | grep -q 'σπίτι μου, σπιτάκι μου' || fail "the Greek text not shown"
# The accented word stands highlighted (white on red) where the record has it.
wait_for_highlight 'σπίτι' || fail "σπίτι not highlighted"
keys Escape
wait_for '<G>  Goto Rec'
keys F10
wait_for 'Display the current hits'
keys q
wait_for 'EXIT=0'
echo "utf8 screens e2e passed"
