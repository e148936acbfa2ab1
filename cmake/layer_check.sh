#!/bin/sh
# Fails when a program holds code of a library it must not link: a strong global symbol
# (code or data) that one of the archives defines is also defined in the program. On
# success touches STAMP, so the build checks again only when one of them changes.
#
# usage: layer_check.sh NM STAMP PROGRAM ARCHIVE...
set -eu
nm=$1
stamp=$2
program=$3
shift 3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

strong_symbols() {
    "$nm" --defined-only -g "$@" | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | LC_ALL=C sort -u
}

strong_symbols "$program" > "$tmp/program"
strong_symbols "$@" > "$tmp/forbidden"
LC_ALL=C comm -12 "$tmp/program" "$tmp/forbidden" > "$tmp/found"
if [ -s "$tmp/found" ]; then
    echo "$(basename "$program") holds code of a library it must not link ($(for a in "$@"; do basename "$a"; done | tr '\n' ' ')):" >&2
    if command -v c++filt > /dev/null; then c++filt < "$tmp/found"; else cat "$tmp/found"; fi | head -n 20 >&2
    exit 1
fi
mkdir -p "$(dirname "$stamp")"
touch "$stamp"
