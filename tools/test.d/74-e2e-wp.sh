#!/usr/bin/env bash
# The WordPress release end to end: the real app under Xvfb against the plugin directory's server
# emulated on loopback (Apache with mod_dav_svn, reached through svn's proxy setting in a temp HOME).
# The test starts and stops Apache, Xvfb, the driver and the app by pid; screenshots go to
# artifacts/e2e/.
set -euo pipefail
cd "$(dirname "$0")/../../tests/e2e"
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v wp_panel_test
