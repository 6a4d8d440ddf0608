#!/usr/bin/env bash
# Calls between copies of the real desktop application: a private local
# backend (with its SFU) in a temporary data folder, the web UI built against
# it, the test application built embedding that web UI (in a build folder of
# its own, reused between runs), two and then three copies launched under one
# Xvfb with folders of their own and the call engine's test camera and
# microphone, driven through their test control sockets: a direct call with
# sound, pictures and a shared screen, then a group call of three through the
# SFU. Everything started here is stopped at the end.
#
# Needs the backend server built (scripts/build; PLINTHWICK_BUILD_DIR selects
# the build folder).
#   PLINTHWICK_DESKTOP_CALLS_BUILD_DIR  the application's build folder (default <repo>/build-desktop-calls)
#   PLINTHWICK_DESKTOP_E2E_KEEP=1       keep the temporary folder (logs); kept anyway on failure
# test-run: cores=2 minutes=8
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/desktop-suite.sh"
desktop_suite_prepare "desktop calls" "${PLINTHWICK_DESKTOP_CALLS_BUILD_DIR:-$root/build-desktop-calls}" apps

# The limit holds for the whole file as well as for each test: on a busy machine the file takes minutes.
driver=(node --test --test-timeout=600000 --test-reporter=spec "$root/tests/desktop/calls.test.mjs")
with_display -screen 0 1600x1000x24 -noreset -- "${driver[@]}"
