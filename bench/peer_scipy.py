#!/usr/bin/python3
"""The headless computing run done with scipy, a floor of the whole run (bench/goals.sh): the same
three answer lines on standard input as bench/peer_gsl.c (Enter, input data file name, results
file name), the nodes read with numpy, scipy's natural cubic spline (CubicSpline, bc_type
"natural"), a report of the same layout in code page 866 with CR LF. Exit code 1 on a failure.
Runs with Debian's python3-scipy (/usr/bin/python3)."""
import sys

import numpy
from scipy.interpolate import CubicSpline

TITLE = "       Исходные данные по задаче"
COEFFICIENTS = "            Коэффициенты сплайнов"
MIDPOINTS = "                         Значения функции в узлах"
MAX_NODES = 101


def main():
    answers = [sys.stdin.readline().rstrip("\r\n") for _ in range(3)]
    try:
        table = numpy.loadtxt(answers[1], ndmin=2)[:MAX_NODES]
    except (OSError, ValueError):
        return 1
    x, f = table[:, 0], table[:, 1]
    lines = [TITLE, ""]
    lines += ["     X[%d]=%6.2f  F[%d]=%6.2f" % (k, x[k], k, f[k]) for k in range(len(x))]
    lines += ["", COEFFICIENTS, ""]
    if len(x) >= 3:
        spline = CubicSpline(x, f, bc_type="natural")
        d3, c2, b1, a0 = spline.c  # per interval: d, c, b, a
        for i in range(1, len(x)):
            lines.append("A[%d]= %6.3f  b[%d]=%6.3f  c[%d]=  %6.3f  d[%d]=  %6.3f"
                         % (i, a0[i - 1], i, b1[i - 1], i, c2[i - 1], i, d3[i - 1]))
        lines += ["", MIDPOINTS, ""]
        middle = x[:-1] + (x[1:] - x[:-1]) / 2
        for m, value, slope in zip(middle, spline(middle), spline(middle, 1)):
            lines.append(" При x = %6.2f значение функции =  %6.3f значение производной =%6.3f"
                         % (m, value, slope))
    else:
        lines += ["", MIDPOINTS, ""]
    try:
        with open(answers[2], "wb") as results:
            results.write(("\r\n".join(lines) + "\r\n").encode("cp866"))
    except OSError:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
