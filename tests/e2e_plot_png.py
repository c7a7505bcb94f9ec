#!/usr/bin/env python3
"""The picture of the plot without a display (SPLINE_PLOT_PNG), and data that give no scale.

Each run pipes the names into the built program with no display and a picture file asked for:
the run ends in order (exit code 0, nothing on standard output, the results file ending with its
line end) and the picture holds what the memory screen showed.

usage: e2e_plot_png.py PROGRAM
"""
import os
from pathlib import Path
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    EXIT_NORMAL, EXIT_PICTURE_REFUSED, Cases, Workdir, answers, environment, expect, image_size,
    pixel_colours, run_piped)

NAMES = answers("nodes.dat", "res.txt", end=b"\r\n")
LIGHT_GREY, WHITE, MAGENTA, LIGHT_CYAN = "(170,170,170)", "(255,255,255)", "(170,0,170)", "(85,255,255)"


def run(work, program, data, picture_name="plot.png", **more):
    # Lines of the input data end with CR LF.
    work.write("nodes.dat", data.replace("\n", "\r\n").encode())
    env = environment(SPLINE_PLOT_PNG=work.file(picture_name), **more)
    done = run_piped(program, work.path, NAMES, env, timeout=20)
    return done, work.read("res.txt")


def picture_case(program, data, expected, name):
    with Workdir(prefix="spline-png-") as work:
        done, results = run(work, program, data)
        picture = work.file("plot.png")
        expect(done.returncode == EXIT_NORMAL and done.stdout == b"" and done.stderr == b"",
               f"[{name}] the run ends in order ({done.returncode} {done.stdout!r} {done.stderr!r})")
        expect(results.endswith(b"\r\n"), f"[{name}] the results file is complete")
        expect(os.path.exists(picture), f"[{name}] the picture is written")
        if os.path.exists(picture):
            size = image_size(picture)
            expect(size == "640 480", f"[{name}] the picture is 640x480 ({size})")
            got = pixel_colours(picture, [p for p, _ in expected])
            for ((x, y), colour), seen in zip(expected, got):
                expect(seen == colour, f"[{name}] pixel {x},{y} is {colour} ({seen})")


def one_node(program):
    """One node (n = 0): no plot, the message, no picture."""
    with Workdir(prefix="spline-png-") as work:
        done, results = run(work, program, "1 1\n")
        expect(done.returncode == EXIT_NORMAL, f"[one node] exit code 0 ({done.returncode})")
        message = done.stderr.decode("utf-8", "replace")
        expect("графи" in message, f"[one node] the message that no plot is drawn ({message!r})")
        expect(not work.exists("plot.png"), "[one node] no picture")


def unwritable_picture(program):
    """A picture file that cannot be written: said with its reason, the run ends with 73, the
    results file complete."""
    with Workdir(prefix="spline-png-") as work:
        done, results = run(work, program, "0 0\n1 1\n2 0\n", "missing-folder/plot.png")
        said = ("natspline: cannot write the picture '%s': No such file or directory\n"
                % work.file("missing-folder/plot.png")).encode()
        expect(done.returncode == EXIT_PICTURE_REFUSED and done.stderr == said,
               f"[unwritable picture] exit code 73 and the reason ({done.returncode} {done.stderr!r})")
        arc = (Path(__file__).resolve().parent / "fixtures" / "arc.txt").read_bytes()
        expect(results == arc, "[unwritable picture] the results file is complete")


def without_libpng(program):
    """libpng that cannot be opened (SPLINE_PNG_LIBRARY, for tests, names one that is not there):
    the picture is refused with exit code 73 and the loader's reason, the results file complete,
    no picture left. An SVG picture needs no libpng."""
    with Workdir(prefix="spline-png-") as work:
        done, results = run(work, program, "0 0\n1 1\n2 0\n",
                            SPLINE_PNG_LIBRARY="libpng-not-here.so.16")
        said = ("natspline: cannot write the picture '%s': libpng cannot be loaded (libpng-not-here.so.16"
                % work.file("plot.png")).encode()
        expect(done.returncode == EXIT_PICTURE_REFUSED and done.stderr.startswith(said)
               and done.stderr.count(b"\n") == 1,
               f"[without libpng] exit code 73 and the reason ({done.returncode} {done.stderr!r})")
        arc = (Path(__file__).resolve().parent / "fixtures" / "arc.txt").read_bytes()
        expect(results == arc, "[without libpng] the results file is complete")
        expect(not work.exists("plot.png"), "[without libpng] no picture")
    with Workdir(prefix="spline-png-") as work:
        done, _ = run(work, program, "0 0\n1 1\n2 0\n", "plot.svg",
                      SPLINE_PNG_LIBRARY="libpng-not-here.so.16")
        expect(done.returncode == EXIT_NORMAL and work.exists("plot.svg"),
               f"[without libpng] an SVG picture is written ({done.returncode} {done.stderr!r})")


def main():
    program = os.path.abspath(sys.argv[1])
    cases = Cases(echo_passed=True)
    for name, data, expected in [
        # name, data, points and their colours in the picture
        ("three nodes", "0 0\n1 1\n2 0\n",
         [((175, 359), LIGHT_CYAN), ((319, 140), MAGENTA), ((31, 140), LIGHT_CYAN),
          ((100, 141), WHITE), ((30, 140), LIGHT_GREY), ((609, 140), LIGHT_GREY),
          ((600, 20), LIGHT_GREY)]),
        # every value 0: ky would divide by 0; both curves lie on the axis, magenta on top
        ("every value 0", "0 0\n1 0\n2 0\n",
         [((31, 140), MAGENTA), ((300, 140), MAGENTA), ((607, 140), MAGENTA),
          ((300, 139), WHITE), ((300, 141), WHITE), ((300, 200), LIGHT_GREY)]),
        # X[n] = X[0]: kx would divide by 0; no step, the axis alone
        ("last abscissa equal to the first", "0 0\n1 1\n3 2\n0 0\n",
         [((31, 140), WHITE), ((608, 141), WHITE), ((300, 300), LIGHT_GREY)]),
        # descending abscissae: no step either
        ("descending abscissae", "2 0\n1 1\n0 0\n",
         [((31, 140), WHITE), ((300, 300), LIGHT_GREY)]),
    ]:
        cases.add(name, lambda data=data, expected=expected, name=name:
                  picture_case(program, data, expected, name))
    cases.add("one node", lambda: one_node(program))
    cases.add("unwritable picture", lambda: unwritable_picture(program))
    if os.environ.get("SPLINE_PNG_LINKED") != "ON":
        cases.add("without libpng", lambda: without_libpng(program))
    return cases.run()


if __name__ == "__main__":
    sys.exit(main())
