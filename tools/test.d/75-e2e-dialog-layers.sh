#!/usr/bin/env bash
# Dialogs above what the page draws behind them, end to end in the real window under Xvfb: a dialog
# button over the side-by-side diff editor's splitter, the error banner above the overlay, and Tab
# kept inside the open dialog. Everything is started and stopped by pid.
set -euo pipefail
cd "$(dirname "$0")/../../tests/e2e"
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v dialog_layers_test
