#!/usr/bin/env bash
# Installs what building, running and testing spline needs on Debian 12.
# Usage: install-deps.sh [run|test|all]: run builds and starts the program; test (the default)
# adds the unit and end-to-end tests; all adds the stages CI runs (sanitizers, fuzzers, valgrind,
# static checks, the package and its install in a fresh root).
set -euo pipefail
level="${1:-test}"
packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev file dpkg-dev)
if [ "$level" != run ]; then
  packages+=(
    python3 libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libgsl-dev
    xvfb xauth x11-apps xdotool imagemagick tmux hyperfine time
    fonts-dejavu-core fontconfig groff-base weston libdecor-0-plugin-1-cairo
  )
fi
if [ "$level" = all ]; then
  packages+=(
    clang libclang-rt-14-dev valgrind cppcheck clang-tidy
    dpkg-dev lintian desktop-file-utils debootstrap
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
