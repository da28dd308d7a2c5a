#!/usr/bin/env bash
# One command to set up and start wardbook: installs what is missing, builds
# the program, the installer and the database files (not the tests), and runs
# the program on the database files the build produced.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh wardbook wardsetup wardsetup_uninstall shipped_databases
exec "${BUILD_DIR:-build}/bin/wardbook" "$@"
