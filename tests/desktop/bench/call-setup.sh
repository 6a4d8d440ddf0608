#!/usr/bin/env bash
# On demand: a call's set-up between two copies of the real desktop
# application (call-setup.mjs), from the callee's "Accetta" to the first
# sound each hears and, once the caller turns the camera on, to the first
# picture the callee sees. The same private backend, test application build
# (PLINTHWICK_DESKTOP_CALLS_BUILD_DIR, default <repo>/build-desktop-calls) and
# Xvfb as the desktop calls suite.
#   PLINTHWICK_CALL_SETUP_ROUNDS     calls made one after another (default 3)
#   PLINTHWICK_CALL_SETUP_SETTLE_MS  the wait between signing in and the first call (default 0)
#   PLINTHWICK_CALL_SETUP_PROFILE=1  also each call's CPU by thread from the acceptance until both hear
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
source "$root/scripts/lib/desktop-suite.sh"
desktop_suite_prepare "call set-up bench" "${PLINTHWICK_DESKTOP_CALLS_BUILD_DIR:-$root/build-desktop-calls}" apps
with_display -screen 0 1600x1000x24 -noreset -- node "$root/tests/desktop/bench/call-setup.mjs"
