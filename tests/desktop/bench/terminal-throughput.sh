#!/usr/bin/env bash
# On demand: the terminal's throughput to the page against a bare pty read
# loop (terminal-throughput.mjs). Builds the test application and the native
# terminal benchmark in the desktop tests' build folder
# (PLINTHWICK_DESKTOP_E2E_BUILD_DIR, default <repo>/build-desktop-e2e); the
# page never reaches a backend, so the web UI is built against a dead
# loopback address. Runs under Xvfb when there is no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build_dir="${PLINTHWICK_DESKTOP_E2E_BUILD_DIR:-$root/build-desktop-e2e}"
source "$root/scripts/lib/desktop-test-app.sh"
source "$root/scripts/lib/display.sh"
logs="$(mktemp -d /tmp/plinthwick-terminal-bench-build.XXXXXX)"
trap 'rm -rf "$logs"' EXIT
build_desktop_test_app "$build_dir" "http://127.0.0.1:9" "sb_publishable_terminal_bench" "$logs" plinthwick_terminal_bench

export PLINTHWICK_DESKTOP_APP="$build_dir/app/plinthwick-office-test"
export PLINTHWICK_TERMINAL_BENCH="$build_dir/src/terminal/plinthwick_terminal_bench"
with_display -screen 0 1600x1000x24 -noreset -- node "$root/tests/desktop/bench/terminal-throughput.mjs"
