#!/usr/bin/env bash
# Makes docs/title-screen.png and docs/prompt-screen.png: the dialogue in an 80x25 tmux pane,
# captured with its colours and drawn with ImageMagick (needs tmux, imagemagick, fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target natspline >/dev/null
python3 scripts/screenshots_terminal.py build/natspline sample/nodes.dat docs
