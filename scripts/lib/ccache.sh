# Sourced: the CMake settings that compile through ccache when it is
# installed and the caller chose no launcher of its own, so that the build
# folders of one clone (build/, build-desktop-e2e/) share their objects:
# paths are hashed relative to the clone, and the working folder recorded in
# debug info is left out of the hash.
#   cmake -S ... -B ... "${ccache_cmake_args[@]}"
ccache_cmake_args=()
if command -v ccache >/dev/null && [[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]]; then
  ccache_launcher="env;CCACHE_BASEDIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd);CCACHE_NOHASHDIR=true;ccache"
  ccache_cmake_args=("-DCMAKE_C_COMPILER_LAUNCHER=$ccache_launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$ccache_launcher")
fi
