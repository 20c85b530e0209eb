#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test. Non-zero exit on any failure.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
# Further suites (page unit tests, cross build, end-to-end runs) live as steps in tools/test.d.
# VELMO_STEPS=20,50 runs only the steps with those numbers (and skips the C++ tests unless 0 is
# among them): a part of the suite while working on it; CI always runs everything.
selected() {
  [[ -z ${VELMO_STEPS:-} ]] && return 0
  local number=$1
  [[ ",${VELMO_STEPS// /}," == *",$number,"* ]]
}
if selected 0; then
  ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
fi
for step in tools/test.d/*.sh; do
  [[ -e "$step" ]] || continue
  name=$(basename "$step")
  selected "${name%%-*}" || continue
  echo "== $step"
  "$step"
done
echo "All tests passed."
