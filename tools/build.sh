#!/usr/bin/env bash
# Builds the page (when its sources changed) and then the back end, tests and app into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -f ui/package.json ]]; then
  tools/build-ui.sh
fi
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
