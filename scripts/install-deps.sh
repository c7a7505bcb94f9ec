#!/usr/bin/env bash
# Installs what building, running and testing spline needs on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpng-dev libx11-dev
  libgsl-dev
  xvfb xauth x11-apps xdotool imagemagick tmux
  hyperfine time
  fonts-dejavu-core fontconfig
  groff-base
)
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
