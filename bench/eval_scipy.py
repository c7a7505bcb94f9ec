#!/usr/bin/python3
"""`natspline --eval POINTS INPUT` done with scipy, a floor of --eval (bench/goals.sh): the nodes
read with numpy (one "x f" pair a line), scipy's natural cubic spline, every point of POINTS (one
a line) evaluated at once, "x S(x) S'(x)" written with %.14g. Exit code 1 on a failure. Runs with
Debian's python3-scipy (/usr/bin/python3). Usage: eval_scipy.py POINTS INPUT"""
import sys

import numpy
from scipy.interpolate import CubicSpline


def main():
    if len(sys.argv) != 3:
        return 2
    try:
        table = numpy.loadtxt(sys.argv[2], ndmin=2)[:101]
        points = numpy.loadtxt(sys.argv[1], ndmin=1)
    except (OSError, ValueError):
        return 1
    spline = CubicSpline(table[:, 0], table[:, 1], bc_type="natural")
    values = numpy.column_stack((points, spline(points), spline(points, 1)))
    numpy.savetxt(sys.stdout.buffer, values, fmt="%.14g")
    return 0


if __name__ == "__main__":
    sys.exit(main())
