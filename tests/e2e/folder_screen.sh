#!/usr/bin/env bash
# A folder of documents built without a definition and read in the program as a user
# would: the word index finds the HTML page and the compressed file, Display lists their
# paths and titles, Enter shows the page's fields.
source "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/docs/guide"
printf '<html><head><title>Walrus Page</title></head><body><h1>Walruses</h1><p>Walruses and tusks.</p></body></html>' \
    >"$WORK/docs/guide/walrus.html"
printf 'Notes on walrus tusks.\n' | gzip >"$WORK/docs/notes.txt.gz"
printf 'Nothing about the sea.\n' >"$WORK/docs/other.txt"
# Built in a terminal: its output, as the terminal receives it, holds the progress line
# (records and the share read), and with --quiet none.
tmux_ -f /dev/null new-session -d -x 80 -y 25 -s build "env -i PATH=/usr/bin:/bin HOME=$WORK TERM=xterm-256color LANG=C.UTF-8 bash --norc --noprofile"
tmux_ pipe-pane -o -t build "cat >>'$WORK/build.log'"
tmux_ send-keys -t build "$BIN/delvekit-build build '$WORK/docs' -o '$WORK' >/dev/null; $BIN/delvekit-build build --quiet '$WORK/docs' -o '$WORK/q' >/dev/null; echo BUILT-\$?" Enter
for i in $(seq 1 600); do grep -q 'BUILT-0' "$WORK/build.log" 2>/dev/null && break; sleep 0.05; done
grep -q 'BUILT-0' "$WORK/build.log" || { echo "the builds did not end well" >&2; cat "$WORK/build.log" >&2; exit 1; }
tmux_ kill-session -t build
[ "$(grep -ac 'reading: [0-9,]* records\?, [0-9]*%' "$WORK/build.log")" = 1 ] ||
    { echo "no progress line, or one with --quiet:" >&2; cat -v "$WORK/build.log" >&2; exit 1; }
start_with_word_set DOCS tusks
wait_for '║     ║ WORDS +║ TUSKS +║ +2 ║'
search_for_hits
[ "$hits" = 2 ] || { echo "expected 2 hits, got $hits" >&2; exit 1; }
keys d
wait_for 'RECORD 1 +OF 2 +RETRIEVED'
wait_for '║PATH +TITLE'
wait_for '║guide/walrus.html +Walrus Page'
wait_for '║notes.txt.gz +notes.txt'
keys Enter
wait_for '║ Title +Walrus Page'
# (A text shorter than the panel is one line: the paragraph mark shows as its glyph.)
wait_for '║ Text +Walruses.Walruses and tusks\.'
keys F10
wait_for 'Display the current hits'
keys q
wait_for 'EXIT=0'
echo PASS
