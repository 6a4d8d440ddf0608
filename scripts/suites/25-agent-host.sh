#!/usr/bin/env bash
# The agent host program's type check, lint and format check, then its own
# tests (node --test), against the real Node.js and the fake coding-agent
# executables under agent-host/test/fixtures; then
# one agent turn, git reads, the git panel, a task's checked agent work, a
# sandboxed prototype, a task run across a page reload and a task's way from
# its branch to a merge (and the merges refused by a conflict or by the
# member's rights, from the panel and from a card moved into a merge
# column) through the browser road: test pages built here,
# served by the web UI's server program, forwarding "/__pi" to
# agent-host/http.mjs with the built-in scripted agent, in Debian's Chromium.
# The task agent runs (board, queue, queue runs) and a project's AI chat turn
# use the same backend. The run app starts and stops a real project's dev
# server. The browser tests are every web/e2e test with a page folder of its
# own (web/e2e/<name>/index.html) that no other suite names, several at a
# time (web/e2e/run.mjs).
# test-run: cores=2 minutes=5
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/agent-host"
# Types (checkJs over JSDoc), lint and format first: a failure fails the suite.
npx --no-install tsc -p jsconfig.json
npx --no-install eslint .
npx --no-install prettier --check --log-level warn .
node --test ${PLINTHWICK_SUITE_CORES:+--test-concurrency="$PLINTHWICK_SUITE_CORES"} test/*.test.mjs

chromium="${PLINTHWICK_CHROMIUM:-/usr/bin/chromium}"
if [[ ! -x $chromium ]]; then
  echo "agent turn e2e: $chromium is missing (scripts/setup installs the chromium package)" >&2
  exit 1
fi
# The task's main road also records on a real local backend, started here in
# a temporary data folder (needs the backend server built, scripts/build).
source "$root/scripts/lib/private-backend.sh"
data_dir="$(mktemp -d /tmp/plinthwick-agent-host-e2e.XXXXXX)"
cleanup() {
  private_backend_down
  rm -rf "$data_dir"
}
trap cleanup EXIT
# Test files side by side sign in more often than one person would.
export PLINTHWICK_AUTH_TOKEN_RATE_PER_5MIN=5000
private_backend_up "$data_dir"

cd "$root/web"
node e2e/run.mjs host
