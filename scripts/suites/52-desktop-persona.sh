#!/usr/bin/env bash
# The persona in the real desktop application: a private local backend in a
# temporary data folder with one confirmed user, the web UI built against it,
# the test application built embedding that web UI (in a build folder of its
# own, reused between runs), launched under Xvfb with private folders and
# driven through its test control socket: the persona window beside the main
# window, a guide started from its chat that walks the main window's
# controls, and a mission observed by this computer's office job on the
# built-in agent, shown in the chat's notes. Everything started here is
# stopped at the end.
#
# Needs the backend server built (scripts/build; PLINTHWICK_BUILD_DIR selects
# the build folder).
#   PLINTHWICK_DESKTOP_PERSONA_BUILD_DIR  the application's build folder (default <repo>/build-desktop-persona)
#   PLINTHWICK_DESKTOP_E2E_KEEP=1         keep the temporary folder (logs); kept anyway on failure
# test-run: cores=2 minutes=6
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/desktop-suite.sh"
desktop_suite_prepare "desktop persona" "${PLINTHWICK_DESKTOP_PERSONA_BUILD_DIR:-$root/build-desktop-persona}" app

driver=(node --test --test-timeout=180000 --test-reporter=spec "$root/tests/desktop/persona.test.mjs")
with_display -screen 0 1600x1000x24 -noreset -- "${driver[@]}"
