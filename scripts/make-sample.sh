#!/bin/sh
# Builds the sample database FOLDOC into OUT_DIR and prints, as its last line, the command
# that opens it. Usage: scripts/make-sample.sh BUILD_DIR OUT_DIR (in the source tree, with
# the build's delvekit-build), or make-sample.sh OUT_DIR as installed beside FOLDOC.def (in
# PREFIX/share/delvekit, with PREFIX/bin/delvekit-build or the one on the PATH).
#
# The data is the Free On-line Dictionary of Computing from the Debian package dict-foldoc.
# The package is not installed (it would bring in a dictionary server): its files are
# fetched with "apt-get download" and unpacked with "dpkg-deb -x" into BUILD_DIR, which
# needs no root (installed, into a temporary directory removed at the end). An installed
# copy (/usr/share/dictd) is used as it is. When neither works, or when
# DELVEKIT_SAMPLE_SYNTHETIC is set, a synthetic corpus takes its place, and the script
# says so.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
TMP_PKG=
cleanup() { [ -z "$TMP_PKG" ] || rm -rf "$TMP_PKG"; }
trap cleanup EXIT
if [ $# -eq 2 ]; then
    BUILD_DIR=$(cd "$1" && pwd)
    TOOL="$BUILD_DIR/bin/delvekit-build"
    DEF="$HERE/../data/sample/FOLDOC.def"
    PKG_DIR="$BUILD_DIR/dict-foldoc"
    shift
elif [ $# -eq 1 ] && [ -f "$HERE/FOLDOC.def" ]; then
    TOOL="$HERE/../../bin/delvekit-build"
    [ -x "$TOOL" ] || TOOL=$(command -v delvekit-build || echo delvekit-build)
    DEF="$HERE/FOLDOC.def"
    TMP_PKG=$(mktemp -d)
    PKG_DIR="$TMP_PKG/dict-foldoc"
else
    echo "usage: $0 BUILD_DIR OUT_DIR (in the source tree), $0 OUT_DIR (installed)" >&2
    exit 2
fi
mkdir -p "$1"
OUT_DIR=$(cd "$1" && pwd)
UNPACKED="$PKG_DIR/usr/share/dictd/foldoc.index"

if [ ! -x "$TOOL" ] && ! command -v "$TOOL" >/dev/null 2>&1; then
    echo "make-sample: $TOOL not found; build the project first" >&2
    exit 1
fi

# Fetches and unpacks the package into PKG_DIR; false when that is not possible.
fetch_foldoc() {
    command -v apt-get >/dev/null 2>&1 && command -v dpkg-deb >/dev/null 2>&1 || return 1
    tmp=$(mktemp -d)
    ok=1
    (cd "$tmp" && apt-get download dict-foldoc >/dev/null 2>&1) ||
        { [ "$(id -u)" -eq 0 ] && apt-get update >/dev/null 2>&1 &&
              (cd "$tmp" && apt-get download dict-foldoc >/dev/null 2>&1); } || ok=0
    if [ $ok -eq 1 ]; then
        rm -rf "$PKG_DIR"
        dpkg-deb -x "$tmp"/dict-foldoc_*.deb "$PKG_DIR" || ok=0
    fi
    rm -rf "$tmp"
    [ $ok -eq 1 ] && [ -f "$UNPACKED" ]
}

DICT=
if [ -n "${DELVEKIT_SAMPLE_SYNTHETIC:-}" ]; then
    echo "make-sample: DELVEKIT_SAMPLE_SYNTHETIC is set: the synthetic corpus, not the dictionary" >&2
elif [ -f /usr/share/dictd/foldoc.index ]; then
    DICT=/usr/share/dictd/foldoc.index
elif [ -f "$UNPACKED" ]; then
    DICT=$UNPACKED
else
    echo "make-sample: fetching the Debian package dict-foldoc (its files only, into $PKG_DIR)" >&2
    fetch_foldoc && DICT=$UNPACKED
fi

if [ -n "$DICT" ]; then
    echo "make-sample: building FOLDOC from $DICT into $OUT_DIR" >&2
    COMMAND=$("$TOOL" build --quiet --def "$DEF" "$DICT" -o "$OUT_DIR" | tail -n 1)
    # The dictionary's copyright and licence go with the database made of it.
    for c in /usr/share/doc/dict-foldoc/copyright "$PKG_DIR/usr/share/doc/dict-foldoc/copyright"; do
        if [ -f "$c" ]; then cp "$c" "$OUT_DIR/copyright"; break; fi
    done
else
    if [ -z "${DELVEKIT_SAMPLE_SYNTHETIC:-}" ]; then
        echo "make-sample: the package dict-foldoc could not be fetched (no network or package lists?);" >&2
    fi
    echo "make-sample: building a synthetic corpus of 5000 records as FOLDOC instead" >&2
    "$TOOL" generate --records 5000 --seed 1 --base FOLDOC -o "$OUT_DIR/corpus.txt" --definition "$OUT_DIR/corpus.def"
    COMMAND=$("$TOOL" build --quiet --def "$OUT_DIR/corpus.def" "$OUT_DIR/corpus.txt" -o "$OUT_DIR" | tail -n 1)
    rm -f "$OUT_DIR/corpus.txt"
fi

"$TOOL" check "$OUT_DIR/FOLDOC.cfg" >/dev/null
echo "$COMMAND"
