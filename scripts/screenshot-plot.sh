#!/usr/bin/env bash
# Makes docs/plot.png, the picture of the plot in the README: the built program on the sample
# nodes with no display, the graphics screen written through SPLINE_PLOT_PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target natspline >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp sample/nodes.dat "$work/"
# Enter on the title screen, the input data file, the results file; the run ends at the key
# wait when standard input ends (no window is open).
printf '\r\nnodes.dat\r\nresults.txt\r\n' |
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY SPLINE_PLOT_PNG="$root/docs/plot.png" \
    setsid -w "$root/build/natspline")
echo "docs/plot.png: $(identify -format '%wx%h %[colors] colours' docs/plot.png 2>/dev/null || echo written)"
