#!/usr/bin/env bash
# Builds the Debian package build-package/natspline_<version>_<arch>.deb (installs what is missing on
# Debian 12: the build needs, dpkg-shlibdeps from dpkg-dev, and file).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev dpkg-dev file)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${missing[@]}"
fi
cmake -S . -B build-package -DSPLINE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-package -j "${JOBS:-$(nproc)}"
cd build-package && cpack -G DEB
