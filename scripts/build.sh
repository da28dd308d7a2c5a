#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). The build also writes fresh
# dzbl.mdb and fwqdz.mdb next to the program, but only where none exist yet.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
