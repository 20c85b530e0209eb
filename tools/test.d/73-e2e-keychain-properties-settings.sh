#!/usr/bin/env bash
# The keychain, properties, settings and About dialogs end to end: the real app under Xvfb, driven
# by WebKitWebDriver, against real repositories and svnserve on 127.0.0.1 in temp folders, with a
# temp HOME for svn's credential store. Everything is started and stopped by pid.
set -euo pipefail
cd "$(dirname "$0")/../../tests/e2e"
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v keychain_properties_settings_test
