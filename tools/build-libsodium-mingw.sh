#!/usr/bin/env bash
# libsodium for the Windows cross build: Debian ships no mingw package of it, so it is built once
# from Debian's own source package (tools/debian-source.sh) as a static library into
# build-windows/libsodium-install. Later runs find the installed library and do nothing.
#   tools/build-libsodium-mingw.sh [build-folder]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(mkdir -p "${1:-build-windows}" && cd "${1:-build-windows}" && pwd)
prefix=$build/libsodium-install
# The minimal build has all the updater uses (Ed25519, BLAKE2b, base64) and builds in half the time.
options=(--host=x86_64-w64-mingw32 --disable-shared --enable-static --enable-minimal --disable-dependency-tracking)
if [[ -f $prefix/lib/libsodium.a && -f $prefix/include/sodium.h && $(cat "$prefix/.options" 2>/dev/null) == "${options[*]}" ]]; then
  exit 0
fi
rm -rf "$prefix"
source=$(tools/debian-source.sh libsodium "$build/sources")
# Debian's source package carries no generated configure script (its build runs autoreconf).
if [[ ! -x $source/configure ]]; then
  (cd "$source" && autoreconf -fi >/dev/null 2>&1) || { echo "autoreconf failed in $source" >&2; exit 1; }
fi
work=$build/libsodium-build
rm -rf "$work"
mkdir -p "$work"
echo "building libsodium for mingw-w64 from $(basename "$source")" >&2
(cd "$work" && "$source/configure" "${options[@]}" --prefix="$prefix" CC=x86_64-w64-mingw32-gcc-posix CFLAGS="-O2" \
   >configure.log 2>&1 ||
   { tail -30 configure.log >&2; exit 1; })
make -C "$work" -j "$(nproc)" >"$work/make.log" 2>&1 || { tail -30 "$work/make.log" >&2; exit 1; }
make -C "$work" install >"$work/install.log" 2>&1 || { tail -30 "$work/install.log" >&2; exit 1; }
rm -rf "$work"
echo "${options[*]}" > "$prefix/.options"
