# Helpers for driving the program in tmux: a private server, a fixed 80x25 window,
# polling the screen with a timeout instead of sleeping for fixed times.
set -euo pipefail
BIN=$1
WORK=$(mktemp -d)
SOCK="dk-e2e-$$"
tmux_() { tmux -L "$SOCK" "$@"; }
cleanup() { tmux_ kill-server >/dev/null 2>&1 || true; rm -rf "$WORK" 2>/dev/null || true; }
trap cleanup EXIT

# A configuration whose database files exist; enough for the main screen.
make_db() {
  printf '\\POST.DAT~\n\\LV2.DAT~\n\\LV3.DAT~\n\\RECS.DAT~\n\\DB.HLP~\n\\X~\n1 1 1\nEND TO END DATABASE~\nTITLE~ 3 2 13 5 0 0 0 0\nTitle~ 80 A\nTitle~ 1 1 60\n' > "$WORK/DB.cfg"
  : > "$WORK/POST.DAT"; : > "$WORK/LV2.DAT"; : > "$WORK/LV3.DAT"; : > "$WORK/RECS.DAT"
}

# The shell runs with TERM=$1 (xterm-256color when not given).
start_shell() {
  local term=${1:-xterm-256color}
  tmux_ -f /dev/null new-session -d -x 80 -y 25 -s e2e "env -i PATH=/usr/bin:/bin HOME=$WORK HISTFILE=/dev/null TERM=$term LANG=C.UTF-8 PS1='READY$ ' bash --norc --noprofile"
  tmux_ set-option -g escape-time 0
  wait_for 'READY\$'
}

screen() { tmux_ capture-pane -p -t e2e; }

# Waits until the screen matches a regular expression (30 s at most).
wait_for() {
  local pattern=$1 i
  for i in $(seq 1 600); do
    if screen | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for: $pattern" >&2
  screen >&2
  return 1
}

keys() { tmux_ send-keys -t e2e "$@"; }

# Waits until TEXT (any text when none is given) stands highlighted, white on red; status 1
# when it does not within five seconds.
wait_for_highlight() {
  local text=${1-} i
  for i in $(seq 1 100); do
    if tmux_ capture-pane -p -e -t e2e | grep -q -- $'\e\\[41m'"$text"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# A synthetic 300-record database SMALL in $WORK.
make_small_db() {
  "$BIN/delvekit-build" generate --records 300 --seed 7 --base SMALL -o "$WORK/c.txt" --definition "$WORK/c.def" >/dev/null
  "$BIN/delvekit-build" build --quiet --def "$WORK/c.def" "$WORK/c.txt" -o "$WORK" >/dev/null 2>&1
}

# Starts the program on database $1 in $WORK (in the shell already started) and opens the
# term browser of the index that W selects (the words).
open_term_browser() {
  keys "cd $WORK && $BIN/delvekit $1 E=$WORK; echo EXIT=\$?" Enter
  wait_for 'No current query conditions'
  keys a
  wait_for 'SELECT INDEX'
  keys w
  wait_for '║ w +║'
  keys Enter
  wait_for 'ENTER SEARCH TERM'
}

# Starts the program on database $1 in $WORK and adds one set: the index that W selects,
# the term typed as $2.
start_with_word_set() {
  local db=$1 term=$2
  start_shell
  open_term_browser "$db"
  keys "$term"
  wait_for "║ $term"
  keys Enter
  wait_for '║     ║ WORDS? +║ [A-Z]'
}

# Runs Search, waits for its end (HITS: 0 shows before it) and sets $hits, which must be > 0.
search_for_hits() {
  keys s
  wait_for 'Display the current hits'
  hits=$(screen | sed -n 's/.*HITS: *\([0-9][0-9]*\).*/\1/p')
  [ "$hits" -gt 0 ] || { echo "no hits" >&2; exit 1; }
}
