#!/usr/bin/env bash
# The agent host program's own tests (node --test), against the real Node.js
# and the fake coding-agent executables under agent-host/test/fixtures.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/agent-host"
node --test test/*.test.mjs
