#!/usr/bin/env bash
# C++ formatting: every source matches .clang-format (scripts/format fixes it).
set -euo pipefail
exec "$(cd "$(dirname "$0")/.." && pwd)/format" --check
