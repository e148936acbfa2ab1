#!/usr/bin/env bash
# Keeping a query and taking records away: File/Save, Clear, File/Load and Search again
# give the same count; F8 in the browse list writes all hits with all fields to
# OUTPUT.ASC; delvekit-search on the saved file writes the same bytes.
source "$(dirname "$0")/lib.sh"
make_small_db
start_with_word_set SMALL ban
wait_for '║     ║ WORDS +║ BAN +║ +[0-9]+ ║'
search_for_hits

# File / Save proposes SEARCH.SET in the current directory.
keys f
wait_for 'Save a search set to a file'
keys s
wait_for 'Saving Search Set to C:.*SEARCH\.SET'
keys Enter
wait_for 'Save/Load a search set File'
[ -s "$WORK/SEARCH.SET" ] || { echo "SEARCH.SET not written" >&2; exit 1; }

# Clear, then File / Load through the file selector, then Search.
keys c
wait_for 'No current query conditions'
keys f
wait_for 'Load a search set from a file'
keys l
wait_for 'QK FILE SELECT 6.6 >> SearchSet File Load'
wait_for 'SEARCH +\.SET'
keys s
keys Enter
wait_for '║     ║ WORDS +║ BAN +║ +[0-9]+ ║'
keys s
wait_for "HITS: +$hits\b"

# F8 in the browse list: All records, All fields, File, the proposed OUTPUT.ASC.
keys d
wait_for 'F8'
keys F8
wait_for 'Tagged'
keys a
wait_for 'Selected'
keys a
wait_for 'Printer'
keys f
wait_for 'Saving record data to C:.*OUTPUT\.ASC'
keys Enter
wait_for 'Printer'
keys x
keys F10
wait_for 'Display the current hits'
keys q
wait_for 'EXIT=0'
[ -s "$WORK/OUTPUT.ASC" ] || { echo "OUTPUT.ASC not written" >&2; exit 1; }
records=$(grep -c $'^\r$' "$WORK/OUTPUT.ASC")
[ "$records" -eq "$hits" ] || { echo "OUTPUT.ASC holds $records records, not $hits" >&2; exit 1; }

# The batch tool writes the same bytes from the saved file.
(cd "$WORK" && "$BIN/delvekit-search" SMALL "E=$WORK" SEARCH.SET --output BATCH.ASC >/dev/null)
cmp "$WORK/OUTPUT.ASC" "$WORK/BATCH.ASC" || { echo "delvekit-search --output differs from F8" >&2; exit 1; }
# With "-" the records go to standard output and the count to standard error.
(cd "$WORK" && "$BIN/delvekit-search" SMALL "E=$WORK" SEARCH.SET --output - >STDOUT.ASC 2>COUNT)
cmp "$WORK/OUTPUT.ASC" "$WORK/STDOUT.ASC" || { echo "delvekit-search --output - differs from F8" >&2; exit 1; }
[ "$(head -n1 "$WORK/COUNT")" = "$hits" ] || { echo "count not on standard error" >&2; exit 1; }
echo PASS
