#!/usr/bin/env bash
# One command to install what is missing, build and run every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# One code style: a source that differs from .clang-format fails the run.
scripts/format.sh --check
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" --timeout 300
