#!/usr/bin/env bash
# The linters: ESLint over the page (ui/eslint.config.js: the recommended rules, React's hook
# rules and the direction of imports between the page's folders), no warning let through.
set -euo pipefail
cd "$(dirname "$0")/../.."
(cd ui && npx eslint --max-warnings 0 .)
echo "ESLint: no problems."
