#!/usr/bin/env bash
# Cross build of the back end for 64-bit Windows (mingw-w64) into build-windows/, and its tests
# under Wine in a throw-away prefix, headless. Non-zero exit on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-windows
toolchain=$root/cmake/mingw-w64.cmake
wine=/usr/lib/wine/wine64
jobs=$(nproc)

# GoogleTest has no mingw package: cross-build it once from Debian's googletest sources.
gtest_prefix=$build/googletest-install
if [[ ! -f $gtest_prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$build/googletest" -j "$jobs" >/dev/null
  cmake --install "$build/googletest" >/dev/null
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_BUILD_BENCH=OFF -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
targets=(velmo_platform velmo_svn velmo_wp velmo_lib velmo-invoke velmo_windows_tests fake_svn)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# A fresh Wine prefix of our own, no display, no Mono/Gecko installers, no debug chatter.
prefix=$(mktemp -d /tmp/velmo-wine.XXXXXX)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
"$wine" wineboot -i >/dev/null 2>&1

"$wine" "$build/tests/windows/velmo_windows_tests.exe" --gtest_brief=1
