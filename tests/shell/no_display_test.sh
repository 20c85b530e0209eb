#!/usr/bin/env bash
# The executable without any display: exit code 101 and one line on standard error that says why.
set -uo pipefail
app=$1
err=$(mktemp)
home=$(mktemp -d)
trap 'rm -rf "$err" "$home"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$app" >/dev/null 2>"$err"
code=$?
if [[ $code -ne 101 ]]; then
  echo "expected exit code 101, got $code; stderr:" >&2
  cat "$err" >&2
  exit 1
fi
if ! grep -q '^velmo: error while running the application: no display' "$err"; then
  echo "standard error does not name the missing display:" >&2
  cat "$err" >&2
  exit 1
fi
echo "exit 101: $(cat "$err")"
