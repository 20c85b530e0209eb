#!/usr/bin/env bash
# Runs a test program as the unprivileged user nobody when started as root, and as it is
# otherwise: cases about refused permissions mean nothing to root, which reads everything. A
# run in which no case passed (none selected, or it skipped itself) fails, so the case really runs.
set -euo pipefail
program=$1
shift
if [[ $(id -u) -eq 0 ]]; then
  # nobody must reach the program: a build folder below a private home cannot be run from.
  copy=$(mktemp -d /tmp/velmo-unprivileged.XXXXXX)
  trap 'rm -rf "$copy"' EXIT
  cp "$program" "$copy/"
  chmod 755 "$copy" "$copy/$(basename "$program")"
  output=$(cd /tmp && setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp TMPDIR=/tmp \
    "$copy/$(basename "$program")" "$@" 2>&1) || { echo "$output"; exit 1; }
else
  output=$("$program" "$@" 2>&1) || { echo "$output"; exit 1; }
fi
echo "$output"
if grep -q '\[  SKIPPED \]' <<<"$output" || ! grep -q '\[  PASSED  \] [1-9]' <<<"$output"; then
  echo "No case ran to its end unprivileged (none selected, or it skipped itself)." >&2
  exit 1
fi
