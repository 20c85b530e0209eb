#!/usr/bin/env bash
# Installs the Debian packages named in tools/deps/*.txt that are not installed yet.
# A warm machine does nothing; a fresh one runs apt-get update once.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t wanted < <(cat tools/deps/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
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
if [[ -f ui/package.json ]] && ! command -v npm >/dev/null; then
  echo "npm is required to build the page (Node.js 20)" >&2
  exit 1
fi
