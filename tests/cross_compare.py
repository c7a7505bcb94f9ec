#!/usr/bin/env python3
"""The program built for other processors against this machine's build, byte for byte: every
input of tests/fixtures' results files and TABLES random tables made here (seeded: 2 to 101 nodes,
magnitudes from 1e-30 to 1e30 within a table and across tables, a few near the storage limits or
with a repeated abscissa, every literal form the loader takes), each run as
`natspline --png plot.png --svg plot.svg nodes.dat results.txt` (no pictures for a table of
fewer than two nodes), and a quarter of the random ones
again with `--eval points.dat`. Compared: the exit code, standard output, standard error, the
results file and both pictures. This machine's program runs once per input; each target's runs
go JOBS at a time. Prints one line per target and the first differences; fails on any.

Usage: cross_compare.py [--tables N] [--seed S] [--jobs J] HOST_PROGRAM NAME=COMMAND...
  COMMAND: the target's program, after its emulator ("qemu-s390x-static -L ... build/natspline")
"""
import argparse
import concurrent.futures
import decimal
import os
import random
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_pipe import RESULTS_FILE_TABLES  # noqa: E402

RUN_TIMEOUT = 300
FIELDS = ("exit code", "standard output", "standard error", "results file", "PNG picture",
          "SVG picture")


def literal(value, rng):
    """A decimal value in one of the loader's literal forms, chosen at random."""
    text = format(value, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".") or "0"
    negative = text.startswith("-")
    digits = text.lstrip("-")
    form = rng.randrange(8)
    if form == 0:  # exponent form, either case, with or without a sign
        mantissa, exponent = format(value.copy_abs(), "e").split("e")
        mantissa = mantissa.rstrip("0").rstrip(".") if "." in mantissa else mantissa
        exponent = int(exponent)
        sign = "+" if exponent >= 0 and rng.randrange(2) else ""
        digits = "%s%s%s%d" % (mantissa, rng.choice("eE"), sign, exponent)
    elif form == 1:  # the point moved into the exponent: 12345e-3
        mantissa, exponent = value.copy_abs().as_tuple().digits, value.as_tuple().exponent
        digits = "%se%d" % ("".join(map(str, mantissa)) or "0", exponent)
    elif form == 2 and digits.startswith("0."):  # .5
        digits = digits[1:]
    elif form == 3 and "." not in digits:  # 5.
        digits += "."
    elif form == 4:  # trailing zeros
        digits += ("" if "." in digits else ".") + "0" * rng.randrange(1, 4)
    sign = "-" if negative else ("+" if rng.randrange(6) == 0 else "")
    return sign + digits


def random_decimal(rng, exponent, digits):
    """A value of `digits` random significant digits near 10^exponent (either sign)."""
    significand = rng.randrange(10 ** (digits - 1), 10 ** digits)
    value = decimal.Decimal(significand).scaleb(exponent - digits + 1)
    return -value if rng.randrange(2) else value


def random_table(rng):
    """(nodes text, points text or None) of one random table."""
    count = rng.randrange(2, 102)
    kind = rng.randrange(10)
    x_scale = rng.randrange(-6, 9)
    f_scale = rng.randrange(-15, 16)
    if kind == 0:  # near the storage range's ends: overflow (run-time error 205) or underflow
        f_scale = rng.choice([-38, -37, 36, 37, 38])
    x = random_decimal(rng, x_scale + 1, rng.randrange(1, 8))
    step_sign = rng.choice([1, -1])
    xs, fs = [], []
    for k in range(count):
        if k > 0:
            width = abs(random_decimal(rng, x_scale + rng.randrange(-2, 2), rng.randrange(1, 6)))
            x = x + step_sign * width
        xs.append(x)
        scale = f_scale + (rng.randrange(-15, 16) if kind == 1 else rng.randrange(-1, 2))
        fs.append(random_decimal(rng, scale, rng.randrange(1, 21)) if rng.randrange(12) else
                  decimal.Decimal(0))
    if kind == 2 and count > 2:  # a repeated abscissa: run-time error 200 or 207
        i = rng.randrange(1, count)
        xs[i] = xs[i - 1]
    line_end = rng.choice(["\r\n", "\n", "\r\n", "\r"])
    lines = []
    for x, f in zip(xs, fs):
        gap = rng.choice([" ", "  ", "\t", " \t "])
        lines.append(literal(x, rng) + gap + literal(f, rng))
    nodes = line_end.join(lines) + (line_end if rng.randrange(4) else "")
    points = None
    if rng.randrange(4) == 0:
        low, high = min(xs), max(xs)
        span = high - low
        values = [low + span * decimal.Decimal(rng.randrange(-200, 1201)) / 1000 for _ in range(20)]
        values += [xs[rng.randrange(count)] for _ in range(5)]
        points = "\n".join(literal(+v, rng) for v in values) + "\n"
    return nodes.encode("ascii"), points.encode("ascii") if points else None


def inputs(tables, seed):
    decimal.getcontext().prec = 60
    rng = random.Random(seed)
    # (label, nodes, points, pictures): a table of fewer than two nodes has no picture.
    cases = [(label, nodes, None, plotted) for label, nodes, _, plotted in RESULTS_FILE_TABLES]
    for i in range(tables):
        nodes, points = random_table(rng)
        cases.append(("random table %d" % i, nodes, points, True))
    return cases


def run(command, nodes, points, pictures):
    """The outcome of one run: a tuple in the order of FIELDS, then the --eval run's."""
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with tempfile.TemporaryDirectory(prefix="spline-cross-") as folder:
        work = Path(folder)
        (work / "nodes.dat").write_bytes(nodes)

        def one(arguments):
            for name in ("results.txt", "plot.png", "plot.svg"):
                (work / name).unlink(missing_ok=True)
            done = subprocess.run(command + arguments, cwd=work, env=environment,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=RUN_TIMEOUT, check=False)

            def read(name):
                path = work / name
                return path.read_bytes() if path.exists() else None
            return (done.returncode, done.stdout, done.stderr, read("results.txt"),
                    read("plot.png"), read("plot.svg"))

        outcome = one((["--png", "plot.png", "--svg", "plot.svg"] if pictures else []) +
                      ["nodes.dat", "results.txt"])
        if points is not None:
            (work / "points.dat").write_bytes(points)
            outcome += one(["--eval", "points.dat", "nodes.dat", "results.txt"])
        return outcome


def run_all(command, cases, jobs):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(lambda case: run(command, *case[1:]), cases))


def differences(expected, actual):
    found = []
    for i, (want, got) in enumerate(zip(expected, actual)):
        if want != got:
            field = FIELDS[i % len(FIELDS)] + (" of --eval" if i >= len(FIELDS) else "")
            shown = (lambda v: repr(v[:200]) if isinstance(v, bytes) else repr(v))
            found.append("%s: %s here, %s there" % (field, shown(want), shown(got)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tables", type=int, default=500)
    parser.add_argument("--seed", type=int, default=26)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("host")
    parser.add_argument("targets", nargs="+", metavar="NAME=COMMAND")
    arguments = parser.parse_args()
    cases = inputs(arguments.tables, arguments.seed)
    evaluated = sum(1 for case in cases if case[2] is not None)
    expected = run_all([os.path.abspath(arguments.host)], cases, arguments.jobs)
    exits = {}
    for outcome in expected:
        exits[outcome[0]] = exits.get(outcome[0], 0) + 1
    pictures = sum(1 for outcome in expected if outcome[4] is not None and outcome[5] is not None)
    print("this machine: %d inputs (%d fixtures' inputs, %d random tables, %d of them with --eval); "
          "exit codes %s; both pictures written for %d" % (
              len(cases), len(RESULTS_FILE_TABLES), arguments.tables, evaluated,
              ", ".join("%d: %d" % item for item in sorted(exits.items())), pictures))
    failed = 0
    for target in arguments.targets:
        name, _, command = target.partition("=")
        argv = shlex.split(command)
        argv[-1] = os.path.abspath(argv[-1])
        actual = run_all(argv, cases, arguments.jobs)
        differing = [(case[0], differences(want, got))
                     for case, want, got in zip(cases, expected, actual) if want != got]
        if not differing:
            print("%s: %d of %d inputs equal this machine's in every byte (results file, exit code, "
                  "standard output and error, PNG and SVG pictures; --eval on %d)"
                  % (name, len(cases), len(cases), evaluated))
            continue
        failed += 1
        print("%s: %d of %d inputs differ from this machine's" % (name, len(differing), len(cases)))
        for label, found in differing[:5]:
            print("  %s: %s" % (label, "; ".join(found)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
