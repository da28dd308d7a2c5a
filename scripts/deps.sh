#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those
# that are missing, so a second run is quick and works offline. Packages named as
# arguments are installed as well (clang, for the clang build).
set -euo pipefail
PACKAGES=(
  cmake g++ make pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libicu-dev libsqlite3-dev
  fonts-arphic-uming fonts-arphic-ukai
  fonts-dejavu-core
  qt6-translations-l10n
  wv
  xdg-utils
  "$@"
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
