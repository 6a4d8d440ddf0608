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
build_dir="${PLINTHWICK_DESKTOP_E2E_BUILD_DIR:-$root/build-desktop-e2e}"
# The test build: the shipped program plus its test control socket.
app="$build_dir/app/plinthwick-office-test"

work="$(mktemp -d /tmp/plinthwick-desktop-e2e.XXXXXX)"
source "$root/scripts/lib/private-backend.sh"
source "$root/scripts/lib/desktop-test-app.sh"
source "$root/scripts/lib/display.sh"
cleanup() {
  local status=$?
  private_backend_down
  if [[ $status -ne 0 || ${PLINTHWICK_DESKTOP_E2E_KEEP:-} == 1 ]]; then
    echo "desktop sign-in: logs and screenshot kept in $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

private_backend_up "$work/backend"

build_desktop_test_app "$build_dir" "$PLINTHWICK_BACKEND_URL" "$PLINTHWICK_PUBLISHABLE_KEY" "$work"

export PLINTHWICK_DESKTOP_APP="$app" PLINTHWICK_DESKTOP_WORK="$work/app"
# The control socket is made only in a folder no other user may enter.
mkdir -m 700 "$PLINTHWICK_DESKTOP_WORK"
driver=(node --test --test-timeout=180000 --test-reporter=spec "$root/tests/desktop/signin.test.mjs")
xvfb_args=(-screen 0 1600x1000x24 -noreset)
if [[ -z ${DISPLAY:-} ]]; then
  # Xvfb keeps its framebuffer in a file there: the driver takes the screenshot from it.
  export PLINTHWICK_DESKTOP_FBDIR="$work/framebuffer"
  mkdir -p "$PLINTHWICK_DESKTOP_FBDIR"
  xvfb_args+=(-fbdir "$PLINTHWICK_DESKTOP_FBDIR")
fi
with_display "${xvfb_args[@]}" -- "${driver[@]}"
