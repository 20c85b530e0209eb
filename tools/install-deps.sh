#!/usr/bin/env bash
# Installs the Debian packages of the named lists in tools/deps/ (every list when none is named)
# that are not installed yet. A warm machine does nothing; a fresh one runs apt-get update once.
#
#   tools/install-deps.sh            # everything the tests need
#   tools/install-deps.sh app        # only what building and running the app needs
set -euo pipefail
cd "$(dirname "$0")/.."
lists=()
if (($# == 0)); then
  lists=(tools/deps/*.txt)
else
  for name in "$@"; do
    [[ -f tools/deps/$name.txt ]] || { echo "install-deps: no package list tools/deps/$name.txt" >&2; exit 2; }
    lists+=("tools/deps/$name.txt")
  done
fi
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [[ -f ui/package.json ]]; then
  tools/check-node.sh
fi
