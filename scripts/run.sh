#!/usr/bin/env bash
# Builds the three programs, the help file and the compressed man pages (all that
# `cmake --install build` installs), builds the sample database (in sample/ of
# the repository) when it is missing and starts the program on it. The tests are built by
# scripts/test.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
log="$top/build/run-build.log"
mkdir -p "$top/build"
echo "run: building delvekit, delvekit-search and delvekit-build in build/ (log: build/run-build.log)" >&2
if ! { cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$top/build" -j"$(nproc)" --target delvekit delvekit-search delvekit-build delvekit-help delvekit-docs; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "run: the build failed; the whole log is in $log" >&2
  exit 1
fi
sample="$top/sample"
if [ ! -f "$sample/FOLDOC.cfg" ]; then
  "$top/scripts/make-sample.sh" "$top/build" "$sample" >/dev/null
fi
echo "run: starting delvekit on the sample database in sample/" >&2
cd "$sample"
exec "$top/build/bin/delvekit" FOLDOC "E=$sample" "$@"
