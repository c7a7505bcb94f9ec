#!/usr/bin/env bash
# Installs what is missing, builds natspline and starts it in the folder of the sample input data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLINE_TESTS=OFF
cmake --build build -j "$(nproc)" --target natspline
cd sample
exec ../build/natspline
