#!/usr/bin/env bash
# The real executable under Xvfb, driven by WebKitWebDriver (tests/e2e). The harness starts Xvfb
# and the driver by pid and stops them by pid; screenshots and the driver log go to artifacts/e2e.
set -euo pipefail
cd "$(dirname "$0")/../.."
PYTHONDONTWRITEBYTECODE=1 python3 tests/e2e/test_shell.py
