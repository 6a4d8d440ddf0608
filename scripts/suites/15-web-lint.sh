#!/usr/bin/env bash
# Web UI lint: ESLint, then Prettier's check of the formatting.
# test-run: cores=1 minutes=2
set -euo pipefail
web="$(cd "$(dirname "$0")/../../web" && pwd)"
cd "$web"
npx --no-install eslint .
npx --no-install prettier --check --log-level warn .
