#!/usr/bin/env bash
# The bash completion of the three programs: subcommands, options, files by extension,
# drives, and the index names of `delvekit-search CFGBASE DRIVE --terms` from the database
# on the line. Each case gives the words as bash splits them (at blanks and "=").
# Usage: completion.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/lib.sh"
SCRIPT=$2/data/completion/delvekit.bash
make_small_db
mkdir -p "$WORK/subdir"
: >"$WORK/q.set"; : >"$WORK/books.csv"; : >"$WORK/books.def"; : >"$WORK/notes.md"
cd "$WORK"
"$BIN/delvekit-search" SMALL "E=$WORK" --list-indexes >"$WORK/indexes"
export PATH="$BIN:$PATH"
set +e
source "$SCRIPT"
failed=0

# complete FUNCTION WORD... : the last word is the one completed; prints the candidates
# sorted, one a line.
complete_words() {
  local fn=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$fn" >/dev/null 2>&1
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect FUNCTION "CANDIDATES" WORD...: the candidates must include every one listed
# (blank-separated) and, with -x, be exactly those.
expect() {
  local exact=0
  [ "$1" = -x ] && { exact=1; shift; }
  local fn=$1 want=$2
  shift 2
  local got
  got=$(complete_words "$fn" "$@")
  local w
  for w in $want; do
    grep -qxF -- "$w" <<<"$got" || { echo "[$*]: $w missing; got: $(echo $got)" >&2; failed=1; }
  done
  if [ $exact -eq 1 ] && [ "$(echo $got)" != "$(echo $want | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')" ]; then
    echo "[$*]: expected exactly: $want; got: $(echo $got)" >&2
    failed=1
  fi
}

expect -x _delvekit_build "build" delvekit-build bu
expect _delvekit_build "build infer check skips help generate --help --version" delvekit-build ""
expect _delvekit_build "--def --cut-long-fields --quiet --threads" delvekit-build build --
expect -x _delvekit_build "books.csv c.txt subdir" delvekit-build build ""
expect -x _delvekit_build "books.def c.def subdir" delvekit-build build --def ""
expect -x _delvekit_build "tagged csv dictd jsonl folder" delvekit-build build --format ""
expect -x _delvekit_build "SMALL.cfg subdir" delvekit-build check ""
expect -x _delvekit_build "--records" delvekit-build generate --rec
expect -x _delvekit "SMALL" delvekit ""
expect -x _delvekit "--help --version" delvekit --
expect -x _delvekit "E=" delvekit SMALL E
expect -x _delvekit "/B /M= /P= /N= /D= /G= /L=" delvekit SMALL E=. ""
expect -x _delvekit_search "SMALL" delvekit-search S
expect _delvekit_search "--query --terms --list-indexes --format --version" delvekit-search SMALL E = . --
expect -x _delvekit_search "q.set subdir" delvekit-search SMALL E = . --save ""
expect -x _delvekit_search "text tsv json" delvekit-search SMALL E = . --query x --format ""
# DRIVE as X=DIR: bash gives "E", "=", and the directory's start; the reply is the rest.
expect -x _delvekit_search "subdir/" delvekit-search SMALL E = su
# Index names from --list-indexes of the database on the line, quoted for the shell.
all=$(cut -f1 "$WORK/indexes" | while IFS= read -r n; do printf '%q ' "$n"; done)
[ -n "$all" ] || { echo "the database lists no index" >&2; failed=1; }
expect -x _delvekit_search "$all" delvekit-search SMALL E = "$WORK" --terms ""
first=$(head -n 1 "$WORK/indexes" | cut -f1)
expect _delvekit_search "$(printf '%q' "$first")" delvekit-search SMALL E = "$WORK" --terms "${first:0:2}"
expect -x _delvekit_search "" delvekit-search NOSUCH E = "$WORK" --terms ""
[ "$failed" -eq 0 ] || exit 1
echo PASS
