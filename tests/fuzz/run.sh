#!/usr/bin/env bash
# Builds the libFuzzer drivers of tests/fuzz/ with Debian's clang-19 (address and
# undefined-behaviour sanitizers) into build-fuzz/ and runs each for a short time.
#
#   tests/fuzz/run.sh                  # every driver, 30 s each
#   FUZZ_SECONDS=600 tests/fuzz/run.sh svn_xml_fuzz
#
# Not part of ./test.sh. A crash stops the script; the input that caused it is kept as
# build-fuzz/artifacts/<driver>-crash-*, and `build-fuzz/tests/fuzz/<driver> <file>` replays it.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-30}

# clang 14 cannot compile the project; clang-19 and its sanitizer runtimes are in Debian 12.
tools/install-deps.sh
missing=()
for pkg in clang-19 libclang-rt-19-dev; do
  [[ $(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true) == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_BUILD_FUZZ=ON -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_APP=OFF >/dev/null
drivers=("$@")
if ((${#drivers[@]} == 0)); then
  drivers=(svn_xml_fuzz arg_readers_fuzz sync_plan_fuzz manifest_fuzz)
fi
cmake --build "$build" -j "$(nproc)" --target "${drivers[@]}"

mkdir -p "$build/artifacts"
for driver in "${drivers[@]}"; do
  corpus=$build/corpus/$driver
  mkdir -p "$corpus"
  seeds=("$root/tests/fuzz/seeds/${driver%_fuzz}")
  [[ $driver == svn_xml_fuzz ]] && seeds+=("$root/tests/svn_xml/data")
  echo "== $driver, ${seconds} s"
  "$build/tests/fuzz/$driver" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$driver-" 2>&1 |
    grep -E '^(#[0-9]+ +DONE|==[0-9]+==|SUMMARY|stat::number_of_executed_units|Done )|ERROR|crash' || true
  test "${PIPESTATUS[0]}" -eq 0
done
