#!/usr/bin/env bash
# The checkout, export and projects dialogs end to end: the real app under Xvfb, driven by
# WebKitWebDriver, against real repositories (file://, svnserve and an Apache with mod_dav_svn on
# 127.0.0.1) in temp folders. Every process is started and stopped by pid; screenshots land in
# artifacts/e2e/.
set -euo pipefail
cd "$(dirname "$0")/../../tests/e2e"
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v checkout_export_projects_test
