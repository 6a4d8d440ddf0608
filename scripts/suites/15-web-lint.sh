#!/usr/bin/env bash
# Web UI lint: ESLint, the layer rule of the features (dependency-cruiser:
# no import upward, no cycle between features), then Prettier's check of the formatting.
# test-run: cores=1 minutes=2
set -euo pipefail
web="$(cd "$(dirname "$0")/../../web" && pwd)"
cd "$web"
npx --no-install eslint .
npx --no-install depcruise src --config .dependency-cruiser.mjs --output-type err
npx --no-install prettier --check --log-level warn .
