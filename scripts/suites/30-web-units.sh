#!/usr/bin/env bash
# Web UI unit and component tests (Vitest, happy-dom), every src/**/*.test.ts(x).
set -euo pipefail
web="$(cd "$(dirname "$0")/../../web" && pwd)"
cd "$web"
npx --no-install vitest run
