#!/usr/bin/env bash
# Builds the back end and its C++ tests with the address and undefined-behaviour sanitizers into
# build-asan/ and runs them there. Not part of ./test.sh (the instrumented build and run take
# about twice as long as the ordinary ones):
#
#   tools/sanitize.sh               # every C++ test
#   tools/sanitize.sh -R SvnXml     # the tests whose names match
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
if [[ -f ui/package.json ]]; then
  tools/build-ui.sh
fi
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=ON -DVELMO_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(nproc)"
# Leaks count as faults; an undefined-behaviour report ends the test that caused it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 900 "$@"
