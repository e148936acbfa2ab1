#!/usr/bin/env bash
# The man pages render as written: man -l and groff -ww give no warning; every option that
# a program's --help lists appears in its man page.
# Usage: man_pages.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/lib.sh"
DOC=$2/doc
for tool in man groff; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh installs it)" >&2; exit 1; }
done
failed=0
for program in delvekit delvekit-search delvekit-build; do
  page=$DOC/$program.1
  for locale in C C.UTF-8; do
    LC_ALL=$locale MANROFFOPT=-ww MANWIDTH=80 man -l "$page" >"$WORK/man.txt" 2>"$WORK/man.err" ||
      { echo "man -l $program.1 failed ($locale)" >&2; failed=1; }
    if [ -s "$WORK/man.err" ]; then echo "man -l $program.1 ($locale):" >&2; cat "$WORK/man.err" >&2; failed=1; fi
  done
  if ! groff -ww -z -man "$page" 2>"$WORK/groff.err" || [ -s "$WORK/groff.err" ]; then
    echo "groff -ww $program.1:" >&2; cat "$WORK/groff.err" >&2; failed=1
  fi
  # The page as plain text on long lines without hyphenation, so that no option is split.
  groff -man -Tascii -P-cbou -rHY=0 -rLL=250n "$page" 2>/dev/null >"$WORK/text"
  "$BIN/$program" --help >"$WORK/help"
  options=$(grep -oE -- '(^|[][ |(,])(--?[a-z][a-z-]*|/[A-Z]=?)' "$WORK/help" | sed 's/^[][ |(,]//' | sort -u)
  [ -n "$options" ] || { echo "no options found in $program --help" >&2; failed=1; }
  for option in $options; do
    after='($|[^a-z-])'
    [[ "$option" == *= ]] && after=  # /M=n: the value follows at once
    grep -qE -- "(^|[^a-z-])$option$after" "$WORK/text" ||
      { echo "$program.1 does not mention $option (from $program --help)" >&2; failed=1; }
  done
done
# Quotes and blanks of the quoting example survive the rendering.
groff -man -Tascii -P-cbou "$DOC/delvekit-search.1" 2>/dev/null | grep -qF "'\"SEE ALSO\"=\"TEXT EDITOR\"'" ||
  { echo "delvekit-search.1 renders the quoting example wrongly" >&2; failed=1; }
[ "$failed" -eq 0 ] || exit 1
echo PASS
