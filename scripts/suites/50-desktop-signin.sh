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
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${PLINTHWICK_DESKTOP_E2E_BUILD_DIR:-$root/build-desktop-e2e}"
web_dist="$build_dir/web-dist"
# The test build: the shipped program plus its test control socket.
app="$build_dir/app/plinthwick-office-test"

work="$(mktemp -d /tmp/plinthwick-desktop-e2e.XXXXXX)"
source "$root/scripts/lib/private-backend.sh"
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

echo "desktop sign-in: building the web UI against $PLINTHWICK_BACKEND_URL"
(cd "$root/web" &&
  VITE_PLINTHWICK_BACKEND_URL="$PLINTHWICK_BACKEND_URL" VITE_PLINTHWICK_PUBLISHABLE_KEY="$PLINTHWICK_PUBLISHABLE_KEY" \
    npx --no-install vite build --logLevel warn --outDir "$web_dist" --emptyOutDir)

echo "desktop sign-in: building the application in $build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja -DPLINTHWICK_WEB_DIST="$web_dist" \
  -DPLINTHWICK_ONLY="src/common;src/ipc;src/store;src/env;src/agent;src/calls;src/terminal;src/desktop;src/shell;src/app" >"$work/cmake.log" ||
  { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$build_dir" -j4 --target plinthwick-office-test >"$work/build.log" || { tail -50 "$work/build.log" >&2; exit 1; }

export PLINTHWICK_DESKTOP_APP="$app" PLINTHWICK_DESKTOP_WORK="$work/app"
# The control socket is made only in a folder no other user may enter.
mkdir -m 700 "$PLINTHWICK_DESKTOP_WORK"
driver=(node --test --test-timeout=180000 --test-reporter=spec "$root/tests/desktop/signin.test.mjs")
if [[ -z ${DISPLAY:-} ]]; then
  # Xvfb keeps its framebuffer in a file there: the driver takes the screenshot from it.
  export PLINTHWICK_DESKTOP_FBDIR="$work/framebuffer"
  mkdir -p "$PLINTHWICK_DESKTOP_FBDIR"
  xvfb-run -a -s "-screen 0 1600x1000x24 -fbdir $PLINTHWICK_DESKTOP_FBDIR" "${driver[@]}"
else
  "${driver[@]}"
fi
