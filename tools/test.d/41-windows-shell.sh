#!/usr/bin/env bash
# The Windows window: the page script under Node's test runner against a stand-in chrome.webview,
# then velmo.exe (cross-built into build-windows/) under Wine with a stand-in WebView2 runtime of
# our own, in a throw-away prefix with Wine's null graphics driver; the screenshot case runs in
# Wine's virtual desktop under Xvfb and keeps artifacts/windows/velmo-window.png.
# Non-zero exit on any failure. Extra arguments pick cases of tests/windows/shell_test.py.
set -euo pipefail
source "$(dirname "$0")/../windows-common.sh"

node --test "$root/tests/windows/page_script.test.mjs"

windows_configure
windows_build velmo velmo_shell_progress webview2_standin shell_helper fake_svn
windows_prefix
python3 "$root/tests/windows/shell_test.py" "$build" "$root/ui/dist" "$root/artifacts/windows" "$@"
