#!/usr/bin/env bash
# Web UI unit and component tests (Vitest, happy-dom), every src/**/*.test.ts(x),
# in as many workers as the suite was given cores (PLINTHWICK_SUITE_CORES;
# Vitest's own choice otherwise).
# test-run: cores=3 minutes=5
set -euo pipefail
web="$(cd "$(dirname "$0")/../../web" && pwd)"
cd "$web"
npx --no-install vitest run ${PLINTHWICK_SUITE_CORES:+--maxWorkers="$PLINTHWICK_SUITE_CORES"}
