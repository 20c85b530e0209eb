#!/usr/bin/env bash
# The Changes tab and the file diff in the real app under Xvfb (tests/e2e/views_edit_test.py): real
# repositories under a temp folder, the app under a temp HOME; the harness starts and stops Xvfb
# and the driver by pid. Screenshots go to artifacts/e2e/.
set -euo pipefail
cd "$(dirname "$0")/../.."
PYTHONDONTWRITEBYTECODE=1 python3 tests/e2e/views_edit_test.py
