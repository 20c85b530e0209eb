#!/usr/bin/env bash
# Installs what Velmo needs (tools/deps/app.txt), builds the page and the app alone, and starts
# Velmo on the current display.
set -euo pipefail
cd "$(dirname "$0")"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Velmo is a desktop application: start it from a graphical session (or over ssh -X)." >&2
  exit 1
fi
tools/install-deps.sh app
tools/build.sh app
exec build/velmo "$@"
