#!/usr/bin/env bash
# The built web UI in Debian's Chromium (playwright-core), served on loopback,
# against a real local backend started here in a temporary data folder and
# stopped at the end. Needs the backend server built (scripts/build;
# PLINTHWICK_BUILD_DIR selects the build folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
web="$root/web"
chromium="${PLINTHWICK_CHROMIUM:-/usr/bin/chromium}"
if [[ ! -x $chromium ]]; then
  echo "web e2e: $chromium is missing (scripts/setup installs the chromium package)" >&2
  exit 1
fi

export PLINTHWICK_BACKEND_DIR="$(mktemp -d /tmp/plinthwick-web-e2e.XXXXXX)"
# Mail links may lead back to any loopback address, where the test page is served.
export PLINTHWICK_SITE_URL="http://127.0.0.1"
unset PLINTHWICK_BACKEND_PORT PLINTHWICK_DB_PORT PLINTHWICK_AUTH_AUTOCONFIRM PLINTHWICK_AUTH_EMAIL_RATE_SECONDS
cleanup() {
  "$root/scripts/backend" down || true
  rm -rf "$PLINTHWICK_BACKEND_DIR"
}
trap cleanup EXIT

env_lines="$("$root/scripts/backend" up)"
while IFS= read -r line; do export "${line?}"; done <<<"$env_lines"

cd "$web"
VITE_PLINTHWICK_BACKEND_URL="$PLINTHWICK_BACKEND_URL" VITE_PLINTHWICK_PUBLISHABLE_KEY="$PLINTHWICK_PUBLISHABLE_KEY" \
  npm run --silent build
npm run --silent e2e
