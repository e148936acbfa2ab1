#!/usr/bin/env bash
# Every program answers --help and --version with exit status 0, outside a terminal (no
# terminal on any stream) and inside one (tmux); delvekit outside a terminal, asked to
# run, still says that it needs one.
source "$(dirname "$0")/lib.sh"
for program in delvekit delvekit-search delvekit-build; do
  out=$("$BIN/$program" --help </dev/null 2>"$WORK/err") ||
    { echo "$program --help: exit $? outside a terminal" >&2; cat "$WORK/err" >&2; exit 1; }
  grep -q -- '--version' <<<"$out" || { echo "$program --help does not list --version" >&2; exit 1; }
  [ ! -s "$WORK/err" ] || { echo "$program --help wrote to stderr" >&2; exit 1; }
  out=$("$BIN/$program" --version </dev/null 2>&1) || { echo "$program --version: exit $?" >&2; exit 1; }
  [[ "$out" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "$program --version printed: $out" >&2; exit 1; }
done
make_db
status=0
(cd "$WORK" && "$BIN/delvekit" DB E="$WORK" </dev/null >"$WORK/out" 2>"$WORK/err") || status=$?
[ "$status" -eq 1 ] || { echo "delvekit outside a terminal: exit $status" >&2; exit 1; }
grep -q 'needs a terminal' "$WORK/err" || { echo "no message that a terminal is needed:" >&2; cat "$WORK/err" >&2; exit 1; }

command -v tmux >/dev/null || { echo "PASS (tmux missing: the terminal half was not run)"; exit 0; }
start_shell
# Each command ends with a marker of its own, so that a marker left on the screen by the
# command before never stands for this one's.
n=0
run_in_terminal() {
  n=$((n + 1))
  keys "clear; $1; echo EXIT$n=\$?" Enter
  wait_for "^EXIT$n=[0-9]+\$"
}
for program in delvekit delvekit-search delvekit-build; do
  run_in_terminal "$BIN/$program --help"
  screen | grep -q "^EXIT$n=0\$" || { echo "$program --help in a terminal:" >&2; screen >&2; exit 1; }
  run_in_terminal "$BIN/$program --version"
  screen | grep -Eq "^$program [0-9]+\.[0-9]+\.[0-9]+\$" && screen | grep -q "^EXIT$n=0\$" ||
    { echo "$program --version in a terminal:" >&2; screen >&2; exit 1; }
done
echo PASS
