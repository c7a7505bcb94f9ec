#!/usr/bin/env python3
"""The picture of the plot without a display (SPLINE_PLOT_PNG), and data that give no scale.

Each run pipes the names into the built program with no display and a picture file asked for:
the run ends in order (exit code 0, nothing on standard output, the results file ending with its
line end) and the picture holds what the memory screen showed.

usage: e2e_plot_png.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile

NAMES = b"\r\nnodes.dat\r\nres.txt\r\n"
LIGHT_GREY, WHITE, MAGENTA, LIGHT_CYAN = "(170,170,170)", "(255,255,255)", "(170,0,170)", "(85,255,255)"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def pixels(picture, points):
    query = " ".join(f"%[pixel:p{{{x},{y}}}]" for x, y in points)
    done = subprocess.run(["convert", picture, "-format", query, "info:"], capture_output=True,
                          text=True)
    return [p[p.index("("):] if "(" in p else p for p in done.stdout.split()]


def run(program, data, picture_name="plot.png"):
    folder = tempfile.mkdtemp(prefix="spline-png-")
    with open(os.path.join(folder, "nodes.dat"), "wb") as f:
        f.write(data.replace("\n", "\r\n").encode())  # lines of the input data end with CR LF
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SPLINE_PLOT_TRACE")}
    env["SPLINE_PLOT_PNG"] = os.path.join(folder, picture_name)
    done = subprocess.run([program], input=NAMES, cwd=folder, capture_output=True, timeout=20,
                          start_new_session=True, env=env)
    with open(os.path.join(folder, "res.txt"), "rb") as f:
        results = f.read()
    return folder, done, results


def main():
    program = os.path.abspath(sys.argv[1])
    cases = [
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
    ]
    for name, data, expected in cases:
        folder, done, results = run(program, data)
        picture = os.path.join(folder, "plot.png")
        check(done.returncode == 0 and done.stdout == b"" and done.stderr == b"",
              f"[{name}] the run ends in order ({done.returncode} {done.stdout!r} {done.stderr!r})")
        check(results.endswith(b"\r\n"), f"[{name}] the results file is complete")
        check(os.path.exists(picture), f"[{name}] the picture is written")
        if os.path.exists(picture):
            size = subprocess.run(["identify", "-format", "%w %h", picture], capture_output=True,
                                  text=True).stdout.strip()
            check(size == "640 480", f"[{name}] the picture is 640x480 ({size})")
            got = pixels(picture, [p for p, _ in expected])
            for ((x, y), colour), seen in zip(expected, got):
                check(seen == colour, f"[{name}] pixel {x},{y} is {colour} ({seen})")
        shutil.rmtree(folder, ignore_errors=True)

    # One node (n = 0): no plot, the message, no picture.
    folder, done, results = run(program, "1 1\n")
    check(done.returncode == 0, f"[one node] exit code 0 ({done.returncode})")
    check("графи" in done.stderr.decode("utf-8", "replace"),
          f"[one node] the message that no plot is drawn ({done.stderr.decode('utf-8', 'replace')!r})")
    check(not os.path.exists(os.path.join(folder, "plot.png")), "[one node] no picture")
    shutil.rmtree(folder, ignore_errors=True)

    # A picture file that cannot be written: said on standard error, the run still ends in order.
    folder, done, results = run(program, "0 0\n1 1\n2 0\n", "missing-folder/plot.png")
    check(done.returncode == 0 and b"could not be written" in done.stderr,
          f"[unwritable picture] exit code 0 and a line on standard error ({done.stderr!r})")
    shutil.rmtree(folder, ignore_errors=True)

    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
