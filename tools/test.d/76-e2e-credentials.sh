#!/usr/bin/env bash
# A password reaches only the server it was given for, end to end: the real app under Xvfb against
# svnserve on 127.0.0.1, a file:// repository and the emulated plugin directory's Apache (which
# logs each request's Authorization header). Everything is started and stopped by pid;
# screenshots go to artifacts/e2e/.
set -euo pipefail
cd "$(dirname "$0")/../../tests/e2e"
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v credentials_scope_test
