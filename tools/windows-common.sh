# Sourced by the Windows test steps (tools/test.d/4*-windows*.sh): the cross build in
# build-windows/ (kept between runs, so builds are incremental) and a throw-away Wine prefix.
#   windows_configure [CMAKE-ARGUMENT...]; windows_build TARGET...; windows_prefix
# Wine ties a console program started from a terminal to that terminal (its console host takes it
# over), and the programs it starts then run differently from a Windows start without a console:
# the steps never run on a terminal. Their output still reaches the caller, through a pipe.
if [[ -t 0 || -t 1 || -t 2 ]]; then
  "$0" "$@" < /dev/null 2>&1 | cat
  exit "${PIPESTATUS[0]}"
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-windows
toolchain=$root/cmake/mingw-w64.cmake
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
jobs=${VELMO_JOBS:-$(nproc)}

# GoogleTest and libsodium have no mingw packages: they are cross-built once from Debian's sources.
windows_configure() {
  local gtest_prefix=$build/googletest-install
  if [[ ! -f $gtest_prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
    cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF \
      -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$build/googletest" -j "$jobs" >/dev/null
    cmake --install "$build/googletest" >/dev/null
  fi
  "$root/tools/build-libsodium-mingw.sh" "$build"
  # brotli's decoder sources, fetched here so that configuring itself never downloads anything.
  local brotli_source
  brotli_source=$("$root/tools/debian-source.sh" brotli "$build/sources")
  # Optimised as the Linux build, but without debug information: nobody debugs these under Wine,
  # and linking the large Windows executables with it costs minutes on a two-core machine.
  # The release values (version, update endpoint and key) go back to their defaults unless given
  # as arguments (-DVELMO_VERSION=...): a test that built velmo.exe with its own leaves no trace
  # in the next step's build. The bootstrapper URL of these test builds is a loopback port where
  # nothing listens, so a test start that finds no WebView2 runtime never reaches out to fetch it
  # (tools/release.sh gives the real one).
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_APP=ON -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
    -DVELMO_BROTLI_SOURCE="$brotli_source" -UVELMO_VERSION -UVELMO_UPDATE_ENDPOINT -UVELMO_UPDATER_PUBKEY \
    -DVELMO_WEBVIEW2_BOOTSTRAPPER_URL=https://127.0.0.1:9/no-bootstrapper.exe "$@" >/dev/null
}

windows_build() { cmake --build "$build" -j "$jobs" --target "$@"; }

# A fresh Wine prefix of our own, no display, no Mono/Gecko installers, no debug chatter; removed
# when the step ends. Windows get Wine's null graphics driver, so no X server is needed.
windows_prefix() {
  prefix=$(mktemp -d /tmp/velmo-wine.XXXXXX)
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap windows_prefix_cleanup EXIT
  "$wine" wineboot -i >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  "$wineserver" -k >/dev/null 2>&1 || true
}

windows_prefix_cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
