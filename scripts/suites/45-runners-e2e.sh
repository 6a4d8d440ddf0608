#!/usr/bin/env bash
# Two desktop runners through the browser road against one real local
# backend: each a Chromium profile of its own with its own clone of a shared
# bare remote, the agent host's scripted agent doing the work. Needs the
# backend server built (scripts/build).
# test-run: cores=1 minutes=1
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
chromium="${PLINTHWICK_CHROMIUM:-/usr/bin/chromium}"
if [[ ! -x $chromium ]]; then
  echo "runners e2e: $chromium is missing (scripts/setup installs the chromium package)" >&2
  exit 1
fi

source "$root/scripts/lib/private-backend.sh"
data_dir="$(mktemp -d /tmp/plinthwick-runners-e2e.XXXXXX)"
cleanup() {
  private_backend_down
  rm -rf "$data_dir"
}
trap cleanup EXIT

private_backend_up "$data_dir"

cd "$root/web"
VITE_PLINTHWICK_BACKEND_URL="$PLINTHWICK_BACKEND_URL" VITE_PLINTHWICK_PUBLISHABLE_KEY="$PLINTHWICK_PUBLISHABLE_KEY" \
  node e2e/run.mjs e2e/runners.test.mjs
