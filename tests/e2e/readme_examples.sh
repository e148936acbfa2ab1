#!/usr/bin/env bash
# Runs every delvekit-search and delvekit-build example of README.md as it is written, so
# that the README cannot drift from the programs: each indented code block that names one
# of them (the synopsis blocks, with their placeholders, aside) runs as one script from the
# top of a source-like tree, and each inline example (`delvekit-build infer ...`) runs with
# the programs on PATH. Each must exit with status 0.
#
# The tree: build/bin is the build's bin directory and sample/ a small dictionary in the
# sample's dictd form, built with the sample's own definition (data/sample/FOLDOC.def), so
# that the examples' index and field names are those of the real sample.
# Usage: readme_examples.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/lib.sh"
SRC=$2
TREE=$WORK/tree
mkdir -p "$TREE/build" "$TREE/sample" "$WORK/home"
ln -s "$BIN" "$TREE/build/bin"
for tool in jq; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh installs it)" >&2; exit 1; }
done

# A number in the base-64 form of dictd index files.
b64() {
  local n=$1 digits=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ out=
  while :; do
    out=${digits:$((n % 64)):1}$out
    n=$((n / 64))
    [ "$n" -eq 0 ] && break
  done
  printf '%s' "$out"
}

# A few entries in the form of the sample's dictionary: headword, blank line, the text with
# "<categories>" first, "{cross references}" and the date "(YYYY-MM-DD)" last.
entries=(
"Unix|<operating system> A multi-user, multitasking {operating system}; the Unix system began at Bell Labs.|1996-01-15"
"operating system|<operating system> The program that runs a computer; the Unix system is one, see {Unix}.|1999-12-01"
"Lisp|<language> LISt Processing, a language of lists and symbols, on a {Lisp Machine} too.|1995-02-02"
"Lisp Machine|<computer> A computer built to run {Lisp}, with a Unix system beside it later.|1994-10-10"
"text editor|<text, software> A program for editing plain text, such as {vi}.|1997-02-02"
"vi|<text, tool> The visual {text editor} of the Unix system.|1996-06-06"
"C|<language> A language first used to write {Unix}.|1989-01-01"
)
dict=$WORK/foldoc.dict
index=$WORK/foldoc.index
: >"$dict"
: >"$index"
for e in "${entries[@]}"; do
  IFS='|' read -r head text date <<<"$e"
  body=$(printf '%s\n\n   %s\n\n   (%s)\n\n' "$head" "$text" "$date")
  offset=$(stat -c %s "$dict")
  printf '%s\n' "$body" >>"$dict"
  length=$(( $(stat -c %s "$dict") - offset ))
  printf '%s\t%s\t%s\n' "$head" "$(b64 "$offset")" "$(b64 "$length")" >>"$index"
done
sort -f -o "$index" "$index"
"$BIN/delvekit-build" build --quiet --def "$SRC/data/sample/FOLDOC.def" "$index" -o "$TREE/sample" \
  >"$WORK/sample.log" 2>&1 || { cat "$WORK/sample.log" >&2; exit 1; }

# The CSV file of the README's own-database example.
printf 'Title,Author,Year\nThe Pragmatic Shelf,Ann Smith,1999\nA Second Book,Bob Jones,2004\n' >"$TREE/books.csv"
mkdir -p "$TREE/notes/trips"
printf '# Packing List\n\nTent, stove and a map.\n' >"$TREE/notes/trips/packing.md"
printf 'Call the plumber on Monday.\n' >"$TREE/notes/todo.txt"

# The code blocks that name a program: blocks of lines indented by four blanks.
blocks=$WORK/blocks
mkdir -p "$blocks"
awk -v dir="$blocks" '
  function flush() {
    if (text != "" && text ~ /delvekit-(search|build)/ && text !~ /CFGBASE|\[/) {
      n++; f = dir "/" n ".sh"; printf "%s", text > f; close(f)
    }
    text = ""
  }
  /^    / { text = text substr($0, 5) "\n"; next }
  /^$/ && text != "" { next }
  { flush() }
  END { flush() }
' "$SRC/README.md"
# Inline examples: `delvekit-build infer books.csv -o books.def` and the like (a program
# with at least one option or two words after it).
grep -o '`[^`]*`' "$SRC/README.md" | tr -d '`' |
  grep -E '^(build/bin/)?delvekit-(search|build)( [^ ]+){1,}$' |
  grep -E ' -|( [^ ]+){2,}$' >"$WORK/inline" || true

count=0
run_example() {
  local name=$1 script=$2
  count=$((count + 1))
  if ! (cd "$TREE" && env HOME="$WORK/home" PATH="$TREE/build/bin:$PATH" bash -e -o pipefail "$script") \
       >"$WORK/out" 2>&1; then
    echo "README example failed ($name):" >&2
    sed 's/^/    /' "$script" >&2
    cat "$WORK/out" >&2
    exit 1
  fi
}
for f in "$blocks"/*.sh; do
  [ -e "$f" ] || continue
  run_example "code block" "$f"
done
while IFS= read -r line; do
  printf '%s\n' "$line" >"$WORK/inline.sh"
  run_example "inline" "$WORK/inline.sh"
done <"$WORK/inline"
# The README has batch examples of both programs; none found means the extraction broke.
[ "$count" -ge 4 ] || { echo "only $count README examples found" >&2; exit 1; }
echo "PASS ($count examples)"
