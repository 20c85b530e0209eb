#!/usr/bin/env bash
# The in-memory pair and svn:externals over http (tests/e2e/pair_externals_apache_test.py): two
# Apache + mod_dav_svn servers on loopback logging each request's Authorization header, Velmo's
# commands through velmo-invoke. Apache is started and stopped by its pid; no window.
set -euo pipefail
cd "$(dirname "$0")/../../tests/e2e"
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v pair_externals_apache_test
