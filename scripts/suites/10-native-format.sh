#!/usr/bin/env bash
# C++ formatting: every source matches .clang-format (scripts/format fixes it).
# test-run: cores=1 minutes=1
set -euo pipefail
exec "$(cd "$(dirname "$0")/.." && pwd)/format" --check
