#!/usr/bin/env bash
# Installs the Debian packages that moruvex2 needs, when any is missing.
# Sourced by ./run and ./check:
#
#   mrv_install_deps run    what building and running the two programs needs
#   mrv_install_deps all    that and everything the tests, the sanitizer and
#                           fuzz builds, the package check and the scripts use
#
# As root it installs with apt-get, otherwise through sudo. A user who can do
# neither is told which packages to install and the command is left undone.
set -euo pipefail

# Building moruvex2 and moruvex2-cli and running them: the compiler and CMake,
# Qt 6, GoogleTest and Google Benchmark (the build configures the tests and
# the benchmarks), the Japanese face of the windows and Qt's own texts in
# Japanese (Debian 12 names Qt 6's translations qt6-translations-l10n), and
# libsndfile and liquid-dsp for reading recordings, SQLite for the archive of
# passes.
MRV_RUN_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic qt6-translations-l10n
  libsndfile1-dev libliquid-dev
  libsqlite3-dev
)
# Only for ./check: the fuzz build (clang), the printed and on-screen tests
# (pdftotext, Xvfb, xdotool, xprop, ImageMagick, python3), the package check (dpkg
# tools, file, lintian, appstreamcli, desktop-file-validate, man,
# bash-completion), the icon rendering script (rsvg-convert), and the peer
# CW decoder and the plots of the listening benchmark, strace for the tests of
# failing reads, xdg-utils and the D-Bus session for opening a file as a file
# manager does (scripts/check_open_with.sh), and valgrind for the instruction
# counts of the start-up benchmarks (bench/cli_instructions.sh,
# bench/startup/run.sh with CALLGRIND=1).
MRV_CHECK_PACKAGES=(
  clang libclang-rt-14-dev
  poppler-utils xvfb xauth xdotool x11-apps x11-utils imagemagick python3
  dpkg-dev file lintian appstream desktop-file-utils man-db bash-completion
  librsvg2-bin
  multimon-ng gnuplot-nox
  strace
  xdg-utils dbus libglib2.0-bin
  valgrind
)
# Packages added by later work go here (installed for ./run and ./check).
MRV_EXTRA_PACKAGES=()

# mrv_missing_packages PACKAGE...: those of the packages that are not installed.
mrv_missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$pkg"
    fi
  done
}

# mrv_cannot_install REASON PACKAGE...: tells the user what to install.
mrv_cannot_install() {
  local reason=$1
  shift
  {
    echo "moruvex2 needs these Debian packages, which are not installed:"
    echo "  $*"
    echo "$reason"
    echo "Ask whoever looks after this machine to install them, or as root run:"
    echo "  apt-get install --no-install-recommends $*"
    echo "and then start $0 again."
  } >&2
}

mrv_install_deps() {
  local set=${1:-all}
  local wanted=("${MRV_RUN_PACKAGES[@]}" "${MRV_EXTRA_PACKAGES[@]}")
  case $set in
    run) ;;
    all) wanted+=("${MRV_CHECK_PACKAGES[@]}") ;;
    *) echo "mrv_install_deps: 'run' or 'all', not '$set'" >&2; return 2 ;;
  esac
  local missing
  mapfile -t missing < <(mrv_missing_packages "${wanted[@]}")
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      mrv_cannot_install "Installing them needs root, and sudo is not available here." "${missing[@]}"
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing missing packages: ${missing[*]}"
  # apt-get shows every download and every unpacked package as it goes.
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update ||
     ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
         apt-get install -y --no-install-recommends "${missing[@]}"; then
    mrv_cannot_install "Installing them with ${sudo[*]:-apt-get} failed (see above)." "${missing[@]}"
    return 1
  fi
}
