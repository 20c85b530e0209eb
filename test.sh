#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test. Non-zero exit on any failure.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
# Further suites (page unit tests, cross build, end-to-end runs) live as steps in tools/test.d.
for step in tools/test.d/*.sh; do
  [[ -e "$step" ]] || continue
  echo "== $step"
  "$step"
done
echo "All tests passed."
