#!/usr/bin/env bash
# Builds the libFuzzer drivers of tests/fuzz/ with Debian's clang-19 (address and
# undefined-behaviour sanitizers) into build-fuzz/ and runs each for a short time.
#
#   tests/fuzz/run_fuzzers.sh                  # every driver, 30 s each
#   FUZZ_SECONDS=600 tests/fuzz/run_fuzzers.sh svn_xml_fuzz
#
# Not part of ./test.sh. Every driver runs; the script fails when any of them found a crash, a
# leak or a time-out. The input that caused it is kept as build-fuzz/artifacts/<driver>-crash-*
# (`build-fuzz/tests/fuzz/<driver> <file>` replays it) and the driver's whole log, with
# symbolised stacks, as build-fuzz/logs/<driver>.log.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-30}

# Only the packages the drivers need (tests/fuzz/fuzz_packages.txt): clang 14 cannot compile the
# project, and clang-19 brings no llvm-symbolizer of its own (llvm-19 does).
mapfile -t wanted < <(sed 's/#.*//' tests/fuzz/fuzz_packages.txt | tr -s ' \t' '\n' | sed '/^$/d')
missing=()
for pkg in "${wanted[@]}"; do
  [[ $(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true) == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-19/bin/llvm-symbolizer
export UBSAN_OPTIONS=print_stacktrace=1:${UBSAN_OPTIONS:-}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_BUILD_FUZZ=ON -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_APP=OFF >/dev/null
drivers=("$@")
if ((${#drivers[@]} == 0)); then
  drivers=(svn_xml_fuzz arg_readers_fuzz sync_plan_fuzz manifest_fuzz json_writer_fuzz plugin_readers_fuzz
           minisign_semver_fuzz shell_decisions_fuzz windows_quote_fuzz)
fi
cmake --build "$build" -j "$(nproc)" --target "${drivers[@]}"

mkdir -p "$build/artifacts" "$build/logs"
failed=()
for driver in "${drivers[@]}"; do
  corpus=$build/corpus/$driver
  mkdir -p "$corpus"
  seeds=()
  for folder in "$root/tests/fuzz/seeds/${driver%_fuzz}" ; do
    [[ -d $folder ]] && seeds+=("$folder")
  done
  [[ $driver == svn_xml_fuzz ]] && seeds+=("$root/tests/svn_xml/data")
  log=$build/logs/$driver.log
  echo "== $driver, ${seconds} s (log: $log)"
  status=0
  "$build/tests/fuzz/$driver" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$driver-" >"$log" 2>&1 || status=$?
  grep -E '^(#[0-9]+ +DONE|==[0-9]+==|SUMMARY|stat::number_of_executed_units|Done )|ERROR|crash' "$log" || true
  if ((status != 0)); then
    echo "!! $driver exited with $status: see $log" >&2
    failed+=("$driver")
  fi
done
if ((${#failed[@]})); then
  echo "Fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "Every driver ran clean."
