#!/usr/bin/env bash
# Compiles the memory map layout's many-body force (manyBody.c) to
# WebAssembly and writes it, in base64, into manyBodyWasm.ts beside it.
# Run it after changing manyBody.c; it needs clang with the wasm32 target
# and wasm-ld (Debian's clang and lld). With a path, it writes there instead
# (the lint suite compares that with the committed file).
set -euo pipefail
dir="$(cd "$(dirname "$0")/../src/features/memory-graph/layout" && pwd)"
out="${1:-$dir/manyBodyWasm.ts}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# No fused or reordered floating-point operations: the force must add up exactly as d3-force does.
clang --target=wasm32 -O3 -ffp-contract=off -fno-builtin -Wall -Wextra -Werror -nostdlib \
  -Wl,--no-entry -Wl,--export=bodies_reserve -Wl,--export=many_body -Wl,--strip-all \
  -o "$work/manyBody.wasm" "$dir/manyBody.c"
{
  echo "// Made by web/scripts/build-many-body.sh from manyBody.c; do not edit."
  echo "export const MANY_BODY_WASM ="
  echo "  \"$(base64 -w0 "$work/manyBody.wasm")\";"
} >"$out"
