#!/usr/bin/env bash
# Builds ui/dist, skipping the work when nothing under ui/ changed since the last build.
set -euo pipefail
cd "$(dirname "$0")/../ui"
# The editor floor page (floor/, vite.floor.config.ts) is the benchmarks' and built with them.
stamp_of_sources() {
  find . -path ./node_modules -prune -o -path ./dist -prune -o -path ./floor -prune -o -path ./vite.floor.config.ts -prune \
    -o -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1
}
if [[ ! -d node_modules ]] || [[ package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
stamp=$(stamp_of_sources)
if [[ -f dist/.stamp && "$(cat dist/.stamp)" == "$stamp" ]]; then
  exit 0
fi
npm run build
echo "$stamp" > dist/.stamp
