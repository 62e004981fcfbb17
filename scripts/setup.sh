#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tovra Comparator need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libsimpleini-dev libjpeg-turbo-progs libcfitsio-dev libexiv2-dev libgif-dev
  libfontconfig-dev libfreetype-dev fonts-urw-base35
  wcslib-dev
  xvfb xauth xdotool imagemagick x11-utils python3
  xdg-utils
  desktop-file-utils appstream shared-mime-info man-db
  clang libclang-rt-14-dev clang-format ccache
  libraw-dev libraw-bin zlib1g-dev liblz4-dev libzstd-dev libtiff-dev
  # plate solving (optional when the program runs; the tests solve real star fields with it)
  astrometry.net astrometry-data-tycho2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
