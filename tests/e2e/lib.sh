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
