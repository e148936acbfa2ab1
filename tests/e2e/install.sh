#!/usr/bin/env bash
# cmake --install into an empty prefix gives the three programs, the help file and the man
# pages; the installed program, started from another directory, finds its help file.
source "$(dirname "$0")/lib.sh"
BUILD=$(dirname "$BIN")
PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log" >&2; exit 1; }
for f in bin/delvekit bin/delvekit-search bin/delvekit-build share/delvekit/DELVEKIT.HLP \
         share/man/man1/delvekit.1 share/man/man1/delvekit-build.1; do
  [ -e "$PREFIX/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
[ ! -e "$PREFIX/bin/DELVEKIT.HLP" ] || { echo "the help file belongs in share/delvekit" >&2; exit 1; }
start_shell
# Too few arguments: the usage help, read from PREFIX/share/delvekit.
keys "cd / && $PREFIX/bin/delvekit; echo EXIT=\$?" Enter
wait_for 'DELVEKIT HELP'
wait_for 'STARTING THE PROGRAM'
if screen | grep -q 'NO HELP FILE AVAILABLE'; then echo "the installed program did not find its help file" >&2; exit 1; fi
keys Escape
wait_for 'EXIT=2'
echo PASS
