#!/usr/bin/env bash
# On demand: the persona window's idle cost (persona-idle.mjs). A private
# local backend with one confirmed user, the test application built against
# it in the desktop tests' build folder (PLINTHWICK_DESKTOP_E2E_BUILD_DIR,
# default <repo>/build-desktop-e2e), signed in under Xvfb with software
# rendering; then the application's CPU over a while with the mascot idle
# against the same while with the persona window hidden.
#   PLINTHWICK_PERSONA_BENCH_SECONDS   length of each measurement (default 60)
#   PLINTHWICK_PERSONA_BENCH_ROUNDS    rounds of both, interleaved (default 3)
#   PLINTHWICK_PERSONA_BENCH_AUTOPLAY  "0": the mascot's spontaneous actions off
#   PLINTHWICK_PERSONA_BENCH_BASELINE  a git revision whose web UI is measured
#                                      first in the same run, in a build folder
#                                      of its own (<build folder>-baseline)
#   PLINTHWICK_PERSONA_BENCH_CORES     cores for the measured application only
#                                      (taskset -c; the builds stay off them)
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build_dir="${PLINTHWICK_DESKTOP_E2E_BUILD_DIR:-$root/build-desktop-e2e}"
baseline="${PLINTHWICK_PERSONA_BENCH_BASELINE:-}"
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
apps=("$build_dir/app/plinthwick-office-test")
names=("this checkout")
if [[ -n $baseline ]]; then
  # The baseline's web UI, with this checkout's installed packages.
  mkdir "$work/baseline"
  git -C "$root" archive "$baseline" web | tar -x -C "$work/baseline"
  ln -s "$root/web/node_modules" "$work/baseline/web/node_modules"
  PLINTHWICK_TEST_APP_WEB="$work/baseline/web" build_desktop_test_app "$build_dir-baseline" \
    "$PLINTHWICK_BACKEND_URL" "$PLINTHWICK_PUBLISHABLE_KEY" "$work"
  apps=("$build_dir-baseline/app/plinthwick-office-test" "${apps[@]}")
  names=("$baseline" "${names[@]}")
fi

# Software rendering: no GPU is asked for, as on a machine without one.
export LIBGL_ALWAYS_SOFTWARE=1
for index in "${!apps[@]}"; do
  echo "persona idle: ${names[$index]}"
  export PLINTHWICK_DESKTOP_APP="${apps[$index]}" PLINTHWICK_DESKTOP_WORK="$work/app-$index"
  mkdir -m 700 "$PLINTHWICK_DESKTOP_WORK"
  pinned=()
  [[ -n ${PLINTHWICK_PERSONA_BENCH_CORES:-} ]] && pinned=(taskset -c "$PLINTHWICK_PERSONA_BENCH_CORES")
  with_display -screen 0 1600x1000x24 -noreset -- "${pinned[@]}" node "$root/tests/desktop/bench/persona-idle.mjs"
done
