#!/bin/sh
# Builds the sample database FOLDOC into OUT_DIR and prints, as its last line, the command
# that opens it. Usage: scripts/make-sample.sh BUILD_DIR OUT_DIR
#
# The data is the Free On-line Dictionary of Computing from the Debian package dict-foldoc
# (installed here when possible). Without it a synthetic corpus takes its place.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR" >&2
    exit 2
fi
BUILD_DIR=$(cd "$1" && pwd)
mkdir -p "$2"
OUT_DIR=$(cd "$2" && pwd)
SRC_DIR=$(cd "$(dirname "$0")/.." && pwd)
TOOL="$BUILD_DIR/bin/delvekit-build"
DICT=/usr/share/dictd/foldoc.index

if [ ! -x "$TOOL" ]; then
    echo "make-sample: $TOOL not found; build the project first (cmake --build $BUILD_DIR)" >&2
    exit 1
fi

if [ ! -f "$DICT" ] && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "make-sample: installing the Debian package dict-foldoc" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y dict-foldoc >/dev/null 2>&1 ||
        { apt-get update >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y dict-foldoc >/dev/null 2>&1; } || true
fi

if [ -f "$DICT" ]; then
    COMMAND=$("$TOOL" build --def "$SRC_DIR/data/sample/FOLDOC.def" "$DICT" -o "$OUT_DIR" | tail -n 1)
else
    echo "make-sample: the FOLDOC dictionary ($DICT) is not installed and could not be;" >&2
    echo "make-sample: building a synthetic corpus of 5000 records as FOLDOC instead" >&2
    "$TOOL" generate --records 5000 --seed 1 --base FOLDOC -o "$OUT_DIR/corpus.txt" --definition "$OUT_DIR/corpus.def"
    COMMAND=$("$TOOL" build --def "$OUT_DIR/corpus.def" "$OUT_DIR/corpus.txt" -o "$OUT_DIR" | tail -n 1)
    rm -f "$OUT_DIR/corpus.txt"
fi

"$TOOL" check "$OUT_DIR/FOLDOC.cfg" >&2
echo "$COMMAND"
