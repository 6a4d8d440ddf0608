# Sourced: builds the test application (the shipped program plus its test
# control socket) embedding a web UI built against the given backend, in a
# build folder of its own that is reused between runs, on the cores the
# suite was given (PLINTHWICK_SUITE_CORES, else 4). PLINTHWICK_TEST_APP_WEB
# names another web UI folder to embed (default: this checkout's web/).
#   build_desktop_test_app BUILD_DIR BACKEND_URL PUBLISHABLE_KEY LOG_DIR [MORE_TARGETS...]
build_desktop_test_app() {
  local build_dir="$1" backend_url="$2" key="$3" logs="$4"
  shift 4
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  local web_dist="$build_dir/web-dist"
  echo "desktop test app: building the web UI against $backend_url"
  # Desktop suites running side by side each build into their own folder: Vite's
  # one-build-per-project lock would refuse the second.
  (cd "${PLINTHWICK_TEST_APP_WEB:-$root/web}" &&
    VITE_PLINTHWICK_BACKEND_URL="$backend_url" VITE_PLINTHWICK_PUBLISHABLE_KEY="$key" \
      npx --no-install vite build --logLevel warn --outDir "$web_dist" --emptyOutDir --bypass-lock)
  echo "desktop test app: building the application in $build_dir"
  source "$root/scripts/lib/ccache.sh"
  cmake -S "$root" -B "$build_dir" -G Ninja "${ccache_cmake_args[@]}" -DPLINTHWICK_WEB_DIST="$web_dist" \
    -DPLINTHWICK_ONLY="src/common;src/ipc;src/store;src/env;src/agent;src/calls;src/terminal;src/update;src/speech;src/desktop;src/shell;src/app" >"$logs/cmake.log" ||
    { cat "$logs/cmake.log" >&2; return 1; }
  cmake --build "$build_dir" -j "${PLINTHWICK_SUITE_CORES:-4}" --target plinthwick-office-test "$@" >"$logs/build.log" ||
    { tail -50 "$logs/build.log" >&2; return 1; }
}
