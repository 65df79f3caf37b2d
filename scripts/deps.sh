#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running moruvex2 need,
# when any is missing. Sourced by ./run and ./check.
set -euo pipefail

MRV_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-ipafont-gothic
  poppler-utils xvfb xauth xdotool x11-apps imagemagick
  dpkg-dev file desktop-file-utils
)
# Packages added by later work go here.
MRV_EXTRA_PACKAGES=(librsvg2-bin python3 multimon-ng gnuplot-nox libsndfile1-dev libliquid-dev)

mrv_install_deps() {
  local missing=()
  local pkg
  for pkg in "${MRV_PACKAGES[@]}" "${MRV_EXTRA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
