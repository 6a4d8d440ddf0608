#!/usr/bin/env bash
# The built web UI in Debian's Chromium (playwright-core), served on loopback.
set -euo pipefail
web="$(cd "$(dirname "$0")/../../web" && pwd)"
chromium="${PLINTHWICK_CHROMIUM:-/usr/bin/chromium}"
if [[ ! -x $chromium ]]; then
  echo "web e2e: $chromium is missing (scripts/setup installs the chromium package)" >&2
  exit 1
fi
cd "$web"
npm run --silent build
npm run --silent e2e
