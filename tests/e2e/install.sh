#!/usr/bin/env bash
# cmake --install into an empty prefix gives the three programs, the help file, the man
# pages (compressed; man reads them), the bash completion, the sample's build script and
# the changelog and copyright files; the installed program, started from another
# directory, finds its help file, and the installed build script builds a database.
source "$(dirname "$0")/lib.sh"
BUILD=$(dirname "$BIN")
PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log" >&2; exit 1; }
for f in bin/delvekit bin/delvekit-search bin/delvekit-build share/delvekit/DELVEKIT.HLP \
         share/man/man1/delvekit.1.gz share/man/man1/delvekit-build.1.gz \
         share/man/man1/delvekit-search.1.gz share/delvekit/make-sample.sh share/delvekit/FOLDOC.def \
         share/bash-completion/completions/delvekit share/bash-completion/completions/delvekit-search \
         share/bash-completion/completions/delvekit-build share/doc/delvekit/changelog.gz \
         share/doc/delvekit/copyright; do
  [ -e "$PREFIX/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$PREFIX/share/man/man1/delvekit-search.1.gz" 2>/dev/null | grep -q 'list-indexes' ||
    { echo "the installed man page does not read" >&2; exit 1; }
fi
# The installed build script with the installed builder, from another directory (the
# synthetic corpus: a test fetches nothing).
(cd "$WORK" && env PATH="$PREFIX/bin:/usr/bin:/bin" DELVEKIT_SAMPLE_SYNTHETIC=1 sh "$PREFIX/share/delvekit/make-sample.sh" "$WORK/sample") \
  >"$WORK/sample.log" 2>&1 || { cat "$WORK/sample.log" >&2; exit 1; }
[ -f "$WORK/sample/FOLDOC.cfg" ] || { echo "the installed build script built no sample" >&2; exit 1; }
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
