#!/usr/bin/env bash
# Autopilot end to end through the browser road against a real local backend:
# the assistant provider's scheduler on one and then two computers of one
# user, the agent host's scripted agent playing persona, builder and tester
# on a real git repository. Needs the backend server built (scripts/build).
# test-run: cores=1 minutes=3
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
chromium="${PLINTHWICK_CHROMIUM:-/usr/bin/chromium}"
if [[ ! -x $chromium ]]; then
  echo "autopilot e2e: $chromium is missing (scripts/setup installs the chromium package)" >&2
  exit 1
fi

source "$root/scripts/lib/private-backend.sh"
data_dir="$(mktemp -d /tmp/plinthwick-autopilot-e2e.XXXXXX)"
cleanup() {
  private_backend_down
  rm -rf "$data_dir"
}
trap cleanup EXIT

private_backend_up "$data_dir"

cd "$root/web"
VITE_PLINTHWICK_BACKEND_URL="$PLINTHWICK_BACKEND_URL" VITE_PLINTHWICK_PUBLISHABLE_KEY="$PLINTHWICK_PUBLISHABLE_KEY" \
  node --test --test-concurrency=1 e2e/autopilot-road.test.mjs
