#!/usr/bin/env bash
# Reading the hits as a new user would on the sample database: search WORD = PARSER,
# Display lists the hits, PgDn pages, Enter shows the record with the term highlighted,
# Esc returns to the list, F10 to the main menu.
source "$(dirname "$0")/lib.sh"
SRC=$(cd "$(dirname "$0")/../.." && pwd)
term=parser
if [ -f /usr/share/dictd/foldoc.index ]; then
  sh "$SRC/scripts/make-sample.sh" "$BIN/.." "$WORK" >"$WORK/sample.log" 2>&1
else
  # Without the dictionary (nothing is installed by a test): a synthetic FOLDOC, whose first
  # term from B is searched instead.
  "$BIN/delvekit-build" generate --records 2000 --seed 1 --base FOLDOC -o "$WORK/c.txt" --definition "$WORK/c.def" >/dev/null
  "$BIN/delvekit-build" build --quiet --def "$WORK/c.def" "$WORK/c.txt" -o "$WORK" >/dev/null 2>&1
  term=b
fi
start_with_word_set FOLDOC "$term"
search_for_hits
keys d
wait_for "RECORD 1 +OF $hits +RETRIEVED"
wait_for '<G>  Goto Rec'
keys PageDown
if [ "$hits" -gt 15 ]; then wait_for 'RECORD 16 '; fi
keys Enter
wait_for 'Display Opts'
# The search term stands highlighted (white on red) in the record.
wait_for_highlight || { echo "no highlighted term" >&2; screen >&2; exit 1; }
if [ "$term" = parser ]; then
  tmux_ capture-pane -p -e -t e2e | grep -qi $'\e\\[41mparser' || { echo "PARSER not highlighted" >&2; exit 1; }
fi
keys Escape
wait_for '<G>  Goto Rec'
keys F10
wait_for 'Display the current hits'
keys q
wait_for 'EXIT=0'
echo PASS
