#!/usr/bin/env bash
# On demand: the persona window's idle cost (persona-idle.mjs). A private
# local backend with one confirmed user, the test application built against
# it in the desktop tests' build folder (PLINTHWICK_DESKTOP_E2E_BUILD_DIR,
# default <repo>/build-desktop-e2e), signed in under Xvfb with software
# rendering; then the application's CPU over a while with the mascot idle
# against the same while with the persona window hidden.
#   PLINTHWICK_PERSONA_BENCH_SECONDS  length of each measurement (default 60)
#   PLINTHWICK_PERSONA_BENCH_ROUNDS   rounds of both, interleaved (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build_dir="${PLINTHWICK_DESKTOP_E2E_BUILD_DIR:-$root/build-desktop-e2e}"
work="$(mktemp -d /tmp/plinthwick-persona-bench.XXXXXX)"
source "$root/scripts/lib/private-backend.sh"
source "$root/scripts/lib/desktop-test-app.sh"
source "$root/scripts/lib/display.sh"
cleanup() {
  private_backend_down
  rm -rf "$work"
}
trap cleanup EXIT

private_backend_up "$work/backend"
build_desktop_test_app "$build_dir" "$PLINTHWICK_BACKEND_URL" "$PLINTHWICK_PUBLISHABLE_KEY" "$work"

export PLINTHWICK_DESKTOP_APP="$build_dir/app/plinthwick-office-test" PLINTHWICK_DESKTOP_WORK="$work/app"
mkdir -m 700 "$PLINTHWICK_DESKTOP_WORK"
# Software rendering: no GPU is asked for, as on a machine without one.
export LIBGL_ALWAYS_SOFTWARE=1
with_display -screen 0 1600x1000x24 -noreset -- node "$root/tests/desktop/bench/persona-idle.mjs"
