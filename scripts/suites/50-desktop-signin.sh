#!/usr/bin/env bash
# Sign-in to the workspace in the real desktop window: a private local backend
# in a temporary data folder with one confirmed user, the web UI built against
# it, the application built embedding that web UI (in a build folder of its
# own, reused between runs), launched under Xvfb with private folders and
# driven through its test control socket. Everything started here is stopped
# at the end.
#
# Needs the backend server built (scripts/build; PLINTHWICK_BUILD_DIR selects
# the build folder).
#   PLINTHWICK_DESKTOP_E2E_BUILD_DIR  the application's build folder (default <repo>/build-desktop-e2e)
#   PLINTHWICK_DESKTOP_E2E_KEEP=1     keep the temporary folder (screenshot, logs); kept anyway on failure
# test-run: cores=2 minutes=7
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/desktop-suite.sh"
desktop_suite_prepare "desktop sign-in" "${PLINTHWICK_DESKTOP_E2E_BUILD_DIR:-$root/build-desktop-e2e}" app

driver=(node --test --test-timeout=180000 --test-reporter=spec "$root/tests/desktop/signin.test.mjs")
xvfb_args=(-screen 0 1600x1000x24 -noreset)
if [[ -z ${DISPLAY:-} ]]; then
  # Xvfb keeps its framebuffer in a file there: the driver takes the screenshot from it.
  export PLINTHWICK_DESKTOP_FBDIR="$desktop_work/framebuffer"
  mkdir -p "$PLINTHWICK_DESKTOP_FBDIR"
  xvfb_args+=(-fbdir "$PLINTHWICK_DESKTOP_FBDIR")
fi
with_display "${xvfb_args[@]}" -- "${driver[@]}"
