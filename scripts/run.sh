#!/usr/bin/env bash
# One command to set up and start wardbook: installs what is missing, builds,
# and runs the program on the database files the build produced.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec "${BUILD_DIR:-build}/bin/wardbook" "$@"
