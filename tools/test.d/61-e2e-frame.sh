#!/usr/bin/env bash
# The page's frame end to end: the real app under Xvfb, driven by WebKitWebDriver, against real
# repositories (svnadmin, svnserve on 127.0.0.1) in temp folders. The harness and the test start
# and stop every process they need by pid; screenshots land in artifacts/e2e/.
set -euo pipefail
cd "$(dirname "$0")/../../tests/e2e"
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v frame_test
