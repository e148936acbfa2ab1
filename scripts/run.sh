#!/usr/bin/env bash
# Builds DELVEKIT, builds the sample database and starts the program on it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)"
sample="$top/sample"
if [ ! -f "$sample/FOLDOC.cfg" ]; then
  "$top/scripts/make-sample.sh" "$top/build" "$sample" >&2
fi
cd "$sample"
exec "$top/build/bin/delvekit" FOLDOC "E=$sample" "$@"
