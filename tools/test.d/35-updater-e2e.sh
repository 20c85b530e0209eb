#!/usr/bin/env bash
# The update in the real window (tests/updater/e2e_update.py): the header offers the update, the
# dialog downloads and installs it with progress and the app restarts into the new build. The
# local HTTPS server, Xvfb and the driver are started and stopped by pid.
set -euo pipefail
cd "$(dirname "$0")/../.."
PYTHONDONTWRITEBYTECODE=1 python3 tests/updater/e2e_update.py
