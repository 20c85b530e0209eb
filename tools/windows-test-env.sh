# Shared by the Windows test steps (tools/test.d/4*-windows*.sh); source it, do not run it.
# windows_build TARGET...  cross-builds the targets into build-windows/ (GoogleTest and libsodium
#                          are built from Debian's sources once and kept there);
# windows_prefix           makes a fresh, headless Wine prefix of our own in WINEPREFIX, removed
#                          (its wineserver ended) when the step exits.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-windows
toolchain=$root/cmake/mingw-w64.cmake
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
jobs=$(nproc)

windows_build() {
  # GoogleTest has no mingw package: cross-build it once from Debian's googletest sources.
  local gtest_prefix=$build/googletest-install
  if [[ ! -f $gtest_prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
    cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF \
      -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$build/googletest" -j "$jobs" >/dev/null
    cmake --install "$build/googletest" >/dev/null
  fi
  "$root/tools/build-libsodium-mingw.sh" "$build"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMO_BUILD_BENCH=OFF -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
  cmake --build "$build" -j "$jobs" --target "$@"
}

windows_prefix() {
  # No display, no Mono/Gecko installers, no debug chatter.
  WINEPREFIX=$(mktemp -d /tmp/velmo-wine.XXXXXX)
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap windows_prefix_cleanup EXIT
  "$wine" wineboot -i >/dev/null 2>&1
}

windows_prefix_cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
