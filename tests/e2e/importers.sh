#!/usr/bin/env bash
# Real inputs built without a definition file, then searched with delvekit-search as a
# user would: CSV with long and repeated column names and values over several lines.
set -euo pipefail
BIN=$(cd "$1" && pwd)
SRC=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "importers: $*" >&2; exit 1; }
build() { "$BIN/delvekit-build" build --quiet "$@" >"$WORK/build.out" 2>"$WORK/build.err" || { cat "$WORK/build.err" >&2; fail "build $* failed"; }; }
search() { (cd "$1" && shift && "$BIN/delvekit-search" "$@"); }

# ---- CSV: full names as JSON keys, a blank after every name in the text output, two
# "Notes" columns apart, a quoted two-line value back as "\n".
mkdir "$WORK/csv"
printf '%s\n' 'Title,Publication Date of First Edition,Place of Publication,Notes,Notes' \
    'Brighton Rock,1938,London,"first line' 'second line",reprinted' \
    'Heart of Darkness,1899,Edinburgh,serial,book' >"$WORK/csv/books.csv"
build "$WORK/csv/books.csv" -o "$WORK/csv/db"
search "$WORK/csv/db" BOOKS E=. --query '"ALL WORDS"=brighton' --output - --format json >"$WORK/csv.json" 2>/dev/null
grep -q '"Publication Date of First Edition": *"1938"' "$WORK/csv.json" || fail "JSON keys are not the full names: $(cat "$WORK/csv.json")"
grep -q '"Place of Publication": *"London"' "$WORK/csv.json" || fail "no full key Place of Publication"
# The line break inside the quoted value comes back as exactly one JSON "\n".
grep -qF '"Notes": "first line\nsecond line"' "$WORK/csv.json" || fail "the two-line value or the first Notes is lost: $(cat "$WORK/csv.json")"
grep -q '"Notes 2": *"reprinted"' "$WORK/csv.json" || fail "the second Notes is not apart"
search "$WORK/csv/db" BOOKS E=. --query '"ALL WORDS"=brighton' --output - --format text >"$WORK/csv.txt" 2>/dev/null
# Every line that names a field has a blank between the 12 name characters and the value.
if grep -a -v '^ \{12\}' "$WORK/csv.txt" | grep -a -q '^[^ \r][^\r]\{10\}[^ \r]'; then
    fail "a name runs into its value: $(grep -a -v '^ \{12\}' "$WORK/csv.txt")"
fi
grep -a -q '^Place of Pu *London' "$WORK/csv.txt" || fail "the text output lacks Place of Publication: $(cat "$WORK/csv.txt")"
search "$WORK/csv/db" BOOKS E=. --query '"ALL WORDS"=brighton' --output - --format tsv 2>/dev/null | head -1 |
    grep -q 'Publication Date of First Edition' || fail "TSV header lacks the full name"
# A short row is an error naming its line; --lenient pads it.
printf 'a,b,c\n1,2,3\n4,5\n' >"$WORK/csv/short.csv"
if "$BIN/delvekit-build" build --quiet "$WORK/csv/short.csv" -o "$WORK/csv/short" 2>"$WORK/short.err"; then fail "a short row was accepted"; fi
grep -q 'short.csv:3: the row has 2 values; the header names 3 columns' "$WORK/short.err" || fail "short row: $(cat "$WORK/short.err")"
[ ! -e "$WORK/csv/short" ] || fail "a failed build left $WORK/csv/short behind"
"$BIN/delvekit-build" build --quiet --lenient "$WORK/csv/short.csv" -o "$WORK/csv/short" >/dev/null 2>"$WORK/short.err" || fail "--lenient failed"
grep -q '1 row has fewer values' "$WORK/short.err" || fail "--lenient did not say how many rows"

# ---- Year spans make a year table whose ranges find records; single years make none.
mkdir "$WORK/years"
printf 'Title,Years\nA,1990-1995\nB,2001\nC,1999 and 2003\n' >"$WORK/years/spans.csv"
build "$WORK/years/spans.csv" -o "$WORK/years/spans"
[ "$(search "$WORK/years/spans" SPANS E=. --query 'YEAR_TABLE=1991..1994')" = 1 ] || fail "a year-table range finds nothing"
[ "$(search "$WORK/years/spans" SPANS E=. --query 'YEARS=1993')" = 1 ] || fail "a year inside a span is not indexed"
printf 'Title,Year\nA,1990\nB,2001\n' >"$WORK/years/single.csv"
build "$WORK/years/single.csv" -o "$WORK/years/single"
[ ! -e "$WORK/years/single/SINGLE.YRS" ] || fail "single years made a year table"
search "$WORK/years/single" SINGLE E=. --list-indexes | grep -qi year_table && fail "single years made a year-table index"

# ---- dictd dictionaries (small cuts of Debian's FreeDict, GCIDE and Jargon File packages):
# the headword alone, translations searchable by word, the dictionary's own title, a base
# name of its own, no header entries as records.
DICTS="$SRC/tests/data/dictd"
count() { search "$1" "$2" E=. --query "$3" 2>/dev/null | head -1; }
for d in freedict-fra-eng:FRAENG freedict-ell-eng:ELLENG freedict-deu-eng:DEUENG gcide:GCIDE jargon:JARGON; do
    build "$DICTS/${d%%:*}.index" -o "$WORK/${d%%:*}"
    [ -f "$WORK/${d%%:*}/${d##*:}.cfg" ] || fail "${d%%:*} did not get the base name ${d##*:}"
done
[ "$(count "$WORK/freedict-fra-eng" FRAENG 'WORDS=castle')" -ge 1 ] || fail "fra-eng WORDS=castle finds nothing"
[ "$(count "$WORK/freedict-fra-eng" FRAENG 'SENSE=castle')" -ge 1 ] || fail "fra-eng SENSE=castle finds nothing"
[ "$(count "$WORK/freedict-fra-eng" FRAENG 'HEADWORD=château')" = 1 ] || fail "fra-eng HEADWORD=château"
[ "$(count "$WORK/freedict-ell-eng" ELLENG 'WORDS=house')" -ge 1 ] || fail "ell-eng WORDS=house finds nothing"
[ "$(count "$WORK/freedict-deu-eng" DEUENG 'HEADWORD=Brücke')" -ge 2 ] || fail "deu-eng HEADWORD=Brücke"
search "$WORK/freedict-deu-eng" DEUENG E=. --query 'HEADWORD=Brücke AND LABEL=constr.' --output - --format json 2>/dev/null >"$WORK/bruecke.json"
grep -q '"Headword": "Brücke", "Pronunciation": "bɾˈykə", "Grammar": "fem, n, sg", "Labels": "constr.", "Senses": "bridge"' "$WORK/bruecke.json" ||
    fail "deu-eng Brücke: $(cat "$WORK/bruecke.json")"
grep -a -q '^French-English FreeDict Dictionary ver. 0.4.1~' "$WORK/freedict-fra-eng/FRAENG.cfg" || fail "fra-eng title"
grep -a -q '^German - English Ding/FreeDict dictionary' "$WORK/freedict-deu-eng/DEUENG.cfg" || fail "deu-eng title"
grep -a -q '^The Collaborative International Dictionary of English v.0.48~' "$WORK/gcide/GCIDE.cfg" || fail "gcide title"
[ "$(count "$WORK/gcide" GCIDE 'WORDS=database')" = 0 ] || fail "gcide keeps a header entry as a record"
[ "$(count "$WORK/gcide" GCIDE 'HEADWORD=Post-abdomen AND LABEL=zool.')" = 1 ] || fail "gcide Post-abdomen (Zool.)"
search "$WORK/jargon" JARGON E=. --query 'HEADWORD=kluge' --output - --format json 2>/dev/null | grep -q '"Headword": "kluge", "Pronunciation": "klooj"' ||
    fail "jargon kluge"
grep -a -q '^ελληνικά-English FreeDict' "$WORK/freedict-ell-eng/ELLENG.cfg" || fail "ell-eng title not in UTF-8"
# Every entry's text in the JSON records, but for dictd's layout (indenting blanks, empty
# lines, the braces of cross-references).
if command -v python3 >/dev/null; then
    for d in freedict-fra-eng:FRAENG freedict-ell-eng:ELLENG freedict-deu-eng:DEUENG; do
        search "$WORK/${d%%:*}" "${d##*:}" E=. --query 'HEADWORD>=!' --output - --format json 2>/dev/null >"$WORK/${d%%:*}.json"
        python3 "$SRC/scripts/dict_compare.py" "$DICTS/${d%%:*}.index" "$DICTS/${d%%:*}.dict" "$WORK/${d%%:*}.json" >"$WORK/compare.txt" ||
            fail "${d%%:*}: $(cat "$WORK/compare.txt")"
    done
fi
for d in freedict-fra-eng:FRAENG gcide:GCIDE jargon:JARGON; do
    "$BIN/delvekit-build" check --strict "$WORK/${d%%:*}/${d##*:}.cfg" >/dev/null || fail "${d%%:*} does not check clean"
done

# ---- JSON Lines: nested objects as dotted names, arrays as repeated values, numbers and
# ISO dates indexed as numbers and years; a malformed line names its line and column.
mkdir "$WORK/jsonl"
cat >"$WORK/jsonl/items.jsonl" <<'JSON'
{"title": "Brighton Rock", "author": {"name": "Graham Greene", "born": 1904}, "tags": ["crime", "Brighton"], "pages": 247, "published": "1938-07-15"}

{"title": "Heart of Darkness", "author": {"name": "Joseph Conrad", "born": 1857}, "tags": ["river"], "pages": 72, "published": "1899-02-01T00:00:00Z", "note": null}
JSON
build "$WORK/jsonl/items.jsonl" -o "$WORK/jsonl/db"
[ "$(count "$WORK/jsonl/db" ITEMS '"ALL WORDS"=greene')" = 1 ] || fail "jsonl: a nested value is not indexed"
[ "$(count "$WORK/jsonl/db" ITEMS '"ALL WORDS"=river')" = 1 ] || fail "jsonl: an array value is not indexed"
[ "$(count "$WORK/jsonl/db" ITEMS 'PAGES>=100')" = 1 ] || fail "jsonl: numbers are not a numeric index"
[ "$(count "$WORK/jsonl/db" ITEMS 'PUBLISHED=1890..1900')" = 1 ] || fail "jsonl: ISO dates are not a year index"
search "$WORK/jsonl/db" ITEMS E=. --query '"ALL WORDS"=brighton' --output - --format json 2>/dev/null |
    grep -q '"author.name": "Graham Greene"' || fail "jsonl: no dotted name author.name"
"$BIN/delvekit-build" check --strict "$WORK/jsonl/db/ITEMS.cfg" >/dev/null || fail "jsonl database does not check clean"
printf '{"a": 1}\n{"a": 2,, "b": 3}\n' >"$WORK/jsonl/bad.jsonl"
if "$BIN/delvekit-build" build --quiet "$WORK/jsonl/bad.jsonl" -o "$WORK/jsonl/bad" 2>"$WORK/bad.err"; then fail "a malformed line was accepted"; fi
grep -q 'bad.jsonl:2: column 9: ' "$WORK/bad.err" || fail "jsonl error: $(cat "$WORK/bad.err")"
[ ! -e "$WORK/jsonl/bad" ] || fail "a failed build left its directory"
# A number beyond the range of a double is an input error, not a crash.
printf '{"a": 1e400}\n' >"$WORK/jsonl/big.jsonl"
if "$BIN/delvekit-build" build --quiet "$WORK/jsonl/big.jsonl" -o "$WORK/jsonl/big" 2>"$WORK/big.err"; then fail "1e400 was accepted"; fi
grep -q 'big.jsonl:1: .*number overflow' "$WORK/big.err" || fail "jsonl overflow: $(cat "$WORK/big.err")"

# ---- A folder of documents: text, Markdown, HTML and gzip-compressed files as records of
# Path, Title, Modified and Text; a binary file and a link out of the folder left out and
# counted; no progress line when stderr is no terminal.
mkdir -p "$WORK/docs/pkg/sub" "$WORK/elsewhere"
printf 'Notes about the zebra crossing.\n' >"$WORK/docs/pkg/notes.txt"
printf 'Intro\n\n# Walrus Guide\n\nAll about walruses.\n' >"$WORK/docs/pkg/README.md"
printf '<html><head><title>Tiger Page</title><script>var hiddenword;</script></head><body><p>Striped &amp; fast.</p></body></html>' >"$WORK/docs/pkg/index.html"
printf 'Otters changed everything.\n' | gzip >"$WORK/docs/pkg/sub/changelog.gz"
printf 'PNG\0\0binary' >"$WORK/docs/pkg/logo.png"
printf 'outside words\n' >"$WORK/elsewhere/far.txt"
ln -s "$WORK/elsewhere/far.txt" "$WORK/docs/pkg/far.txt"
"$BIN/delvekit-build" build "$WORK/docs" -o "$WORK/docsdb" >"$WORK/docs.out" 2>"$WORK/docs.err" || fail "folder build: $(cat "$WORK/docs.err")"
grep -q '1 left out as binary files .*pkg/logo.png (a zero byte at offset 3)' "$WORK/docs.err" || fail "binary file not counted: $(cat "$WORK/docs.err")"
grep -q '1 left out as links that lead out of the folder: pkg/far.txt' "$WORK/docs.err" || fail "link out not counted: $(cat "$WORK/docs.err")"
grep -q $'\r' "$WORK/docs.err" && fail "a progress line went to a stderr that is no terminal"
grep -q '4 records' "$WORK/docs.err" || fail "folder records: $(cat "$WORK/docs.err")"
"$BIN/delvekit-build" check --strict "$WORK/docsdb/DOCS.cfg" >/dev/null || fail "the folder database does not check clean"
year=$(date -u +%Y)
for q in WORDS=zebra WORDS=walruses WORDS=striped WORDS=otters 'TITLE="Walrus Guide"' PATH=changelog "MODIFIED=$year" "MODIFIED=1990..$year"; do
    [ "$(count "$WORK/docsdb" DOCS "$q")" -ge 1 ] || fail "folder: $q finds nothing"
done
for q in WORDS=hiddenword WORDS=outside WORDS=binary; do
    [ "$(count "$WORK/docsdb" DOCS "$q")" = 0 ] || fail "folder: $q finds a record"
done
search "$WORK/docsdb" DOCS E=. --query 'WORDS=striped' --output - --format json 2>/dev/null >"$WORK/docs.json"
grep -qF '"Path": "pkg/index.html", "Title": "Tiger Page", "Modified": "'"$year"'-' "$WORK/docs.json" || fail "folder JSON: $(cat "$WORK/docs.json")"
grep -qF '"Text": "Striped & fast."' "$WORK/docs.json" || fail "folder HTML text: $(cat "$WORK/docs.json")"
if "$BIN/delvekit-build" build --quiet "$WORK/nofolder/" -o "$WORK/nodb" 2>"$WORK/nodb.err"; then fail "a missing input was accepted"; fi
[ ! -e "$WORK/nodb" ] || fail "a failed folder build left its directory"

echo "importers: all passed"
