#!/usr/bin/env bash
# History, repository browser and branches tabs in the real executable under Xvfb (tests/e2e).
# The harness starts and stops Xvfb and the driver by pid; screenshots go to artifacts/e2e.
set -euo pipefail
cd "$(dirname "$0")/../.."
PYTHONDONTWRITEBYTECODE=1 python3 tests/e2e/views_browse_test.py
