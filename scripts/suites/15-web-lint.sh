#!/usr/bin/env bash
# Web UI lint: ESLint, the layer rule of the features (dependency-cruiser:
# no import upward, no cycle between features), then Prettier's check of the formatting,
# and that the committed WebAssembly of the memory map's layout is built from its C source.
# test-run: cores=1 minutes=2
set -euo pipefail
web="$(cd "$(dirname "$0")/../../web" && pwd)"
cd "$web"
npx --no-install eslint .
npx --no-install depcruise src --config .dependency-cruiser.mjs --output-type err
npx --no-install prettier --check --log-level warn .
built="$(mktemp)"
trap 'rm -f "$built"' EXIT
bash scripts/build-many-body.sh "$built"
cmp -s "$built" src/features/memory-graph/layout/manyBodyWasm.ts ||
  { echo "manyBodyWasm.ts is not built from manyBody.c: run web/scripts/build-many-body.sh" >&2; exit 1; }
