#!/usr/bin/env bash
# Builds the page (when its sources changed) and then the back end into build/.
#
#   tools/build.sh        # everything: the app, the tests and the benchmarks
#   tools/build.sh app    # the app alone (build/velmo); a fresh build/ then skips the tests
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
if [[ -f ui/package.json ]]; then
  tools/build-ui.sh
fi
jobs=$(nproc)
if [[ $what == app ]]; then
  # A build folder the tests already configured keeps its settings; a fresh one needs no test
  # libraries installed.
  options=()
  [[ -f build/CMakeCache.txt ]] || options=(-DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build build -j "$jobs" --target velmo
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_BUILD_TESTS=ON -DVELMO_BUILD_BENCH=ON >/dev/null
  cmake --build build -j "$jobs"
fi
