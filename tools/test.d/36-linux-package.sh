#!/usr/bin/env bash
# The Debian package of build/velmo (tools/package-deb.sh), installed into a scratch root and
# started from there (tests/packaging/deb_test.py).
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d /tmp/velmo-deb-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
deb=$(tools/package-deb.sh build "$work")
PYTHONDONTWRITEBYTECODE=1 python3 tests/packaging/deb_test.py "$deb"
