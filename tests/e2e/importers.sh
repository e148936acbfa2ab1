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
# (The paragraph mark between the two lines comes out as the JSON writer writes one.)
# (The paragraph mark between the two lines comes out as the JSON writer writes one.)
grep -q '"Notes": *"first line[^"]*second line"' "$WORK/csv.json" || fail "the two-line value or the first Notes is lost: $(cat "$WORK/csv.json")"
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

echo "importers: all passed"
