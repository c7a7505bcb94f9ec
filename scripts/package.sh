#!/usr/bin/env bash
# Builds the Debian package build-package/natspline_<version>_<arch>.deb (installs what is missing on
# Debian 12 with `scripts/install-deps.sh run`: the build needs, dpkg-shlibdeps from dpkg-dev, and
# file).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build-package -DSPLINE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-package -j "${JOBS:-$(nproc)}"
cd build-package && cpack -G DEB
