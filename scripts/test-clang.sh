#!/usr/bin/env bash
# Builds everything with clang in a build folder of its own (build-clang/, or
# $BUILD_DIR) and runs every test headless, as scripts/test.sh does with g++:
# the tree must build with both compilers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang
BUILD_DIR=${BUILD_DIR:-build-clang}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 300
