# Sourced by the suites that drive the real desktop application: a temporary
# folder, a private local backend in it, the test application built against
# that backend, and folders for the running applications.
#
#   desktop_suite_prepare NAME BUILD_DIR WORK_NAME
#     makes the temporary folder ($desktop_work), stops the backend at exit
#     and then removes the folder (kept, and named on stderr as NAME's logs,
#     when the suite fails or PLINTHWICK_DESKTOP_E2E_KEEP=1), starts the
#     backend, builds the test application in BUILD_DIR and exports
#     PLINTHWICK_DESKTOP_APP and PLINTHWICK_DESKTOP_WORK ($desktop_work/WORK_NAME,
#     a folder no other user may enter: the control sockets are made there).
desktop_suite_lib="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$desktop_suite_lib/private-backend.sh"
source "$desktop_suite_lib/desktop-test-app.sh"
source "$desktop_suite_lib/display.sh"

desktop_suite_cleanup() {
  local status=$?
  private_backend_down
  if [[ $status -ne 0 || ${PLINTHWICK_DESKTOP_E2E_KEEP:-} == 1 ]]; then
    echo "$desktop_suite_name: logs kept in $desktop_work" >&2
  else
    rm -rf "$desktop_work"
  fi
}

desktop_suite_prepare() {
  desktop_suite_name="$1"
  local build_dir="$2" work_name="$3"
  desktop_work="$(mktemp -d /tmp/plinthwick-desktop-e2e.XXXXXX)"
  trap desktop_suite_cleanup EXIT
  private_backend_up "$desktop_work/backend"
  build_desktop_test_app "$build_dir" "$PLINTHWICK_BACKEND_URL" "$PLINTHWICK_PUBLISHABLE_KEY" "$desktop_work"
  export PLINTHWICK_DESKTOP_APP="$build_dir/app/plinthwick-office-test"
  export PLINTHWICK_DESKTOP_WORK="$desktop_work/$work_name"
  mkdir -m 700 "$PLINTHWICK_DESKTOP_WORK"
}
