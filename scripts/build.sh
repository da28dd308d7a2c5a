#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR): the targets named as
# arguments, or everything (tests and benchmarks too) without arguments. The
# build also writes fresh dzbl.mdb and fwqdz.mdb next to the program, but only
# where none exist yet. JOBS: the build's jobs (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"
fi
