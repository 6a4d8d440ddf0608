#!/usr/bin/env bash
# The built web UI in Debian's Chromium (playwright-core), served on loopback,
# against a real local backend started here in a temporary data folder and
# stopped at the end. Needs the backend server built (scripts/build;
# PLINTHWICK_BUILD_DIR selects the build folder). The tests are every
# web/e2e/*.test.mjs without a page folder of its own, several at a time
# (web/e2e/run.mjs).
# test-run: cores=3 minutes=6
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
web="$root/web"
chromium="${PLINTHWICK_CHROMIUM:-/usr/bin/chromium}"
if [[ ! -x $chromium ]]; then
  echo "web e2e: $chromium is missing (scripts/setup installs the chromium package)" >&2
  exit 1
fi

source "$root/scripts/lib/private-backend.sh"
data_dir="$(mktemp -d /tmp/plinthwick-web-e2e.XXXXXX)"
# Mail links may lead back to any loopback address, where the test page is served.
export PLINTHWICK_SITE_URL="http://127.0.0.1"
# Test files side by side sign in more often than one person would.
export PLINTHWICK_AUTH_TOKEN_RATE_PER_5MIN=5000
cleanup() {
  private_backend_down
  rm -rf "$data_dir"
}
trap cleanup EXIT

private_backend_up "$data_dir"

cd "$web"
VITE_PLINTHWICK_BACKEND_URL="$PLINTHWICK_BACKEND_URL" VITE_PLINTHWICK_PUBLISHABLE_KEY="$PLINTHWICK_PUBLISHABLE_KEY" \
  npm run --silent build
npm run --silent e2e
