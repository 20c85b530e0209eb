#!/usr/bin/env bash
# The page is built with Vite 7 and tested with Vitest 3, which need Node.js 20 or newer with npm
# (Debian 12's own nodejs is 18). Says so clearly instead of failing somewhere inside the build.
set -euo pipefail
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Building the page needs Node.js 20 or newer with npm; neither node nor npm was found." >&2
  exit 1
fi
version=$(node --version)
major=${version#v}
major=${major%%.*}
if ! [[ $major =~ ^[0-9]+$ ]] || ((major < 20)); then
  echo "Building the page needs Node.js 20 or newer; this machine has node $version." >&2
  exit 1
fi
