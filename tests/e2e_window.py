#!/usr/bin/env python3
"""The plot in a real window: the built program under its own Xvfb server, names piped in.

Checks that the window shows, pixel for pixel, the picture that the memory screen holds (written
by the same run through SPLINE_PLOT_PNG), also at twice the size on a larger desktop; that a key
in the window (with standard input at its end) or on standard input ends the run with exit
code 0, so does a request to close the window, Ctrl-Break (ctrl+Pause) with 255, each with the whole results file; and that with no display the run ends with the device's error and exit 1.

usage: e2e_window.py PROGRAM WINDOW_CLOSE_REQUEST [CASE_NAME_SUBSTRING]
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    EXIT_BREAK, EXIT_GRAPHICS_FAILURE, EXIT_NORMAL, GRAPHICS_FAILURE_LINE, SAMPLE_NODES, Cases,
    Failure, Workdir, Xvfb, answers, environment, expect, expect_window_is_picture, find_window,
    image_size, is_raw, kill_group, PtyRun, run_piped, start_piped, wait_for)

DEVICE_ERROR = GRAPHICS_FAILURE_LINE.encode() + b"\n"
NAMES = answers("nodes.dat", "res.txt", end=b"\r\n")  # Enter for the title screen, then both names

PROGRAM = None  # the program under test
CLOSE_REQUEST = None  # the test tool that asks a window to close
REFERENCE = {}  # the results file of the run in memory, once its case has run


def run_dir(prefix):
    return Workdir(prefix=prefix, nodes=SAMPLE_NODES)


def reference_results(program):
    """The results file of a run in memory (no display, picture asked for): the text to expect."""
    REFERENCE["ran"] = True
    with run_dir("spline-ref-") as work:
        done = run_piped(program, work.path, NAMES, timeout=20,
                         env=environment(SPLINE_PLOT_PNG=work.file("memory.png")))
        expect(done.returncode == EXIT_NORMAL,
               "a run in memory with a picture asked for ends with exit code 0")
        text = work.read("res.txt")
    expect(text.endswith(b"\r\n") and len(text) > 500, "the reference results file has its text")
    REFERENCE["results"] = text


def expected_results():
    if "results" not in REFERENCE and "ran" not in REFERENCE:  # its case was not selected
        reference_results(PROGRAM)
    if "results" not in REFERENCE:
        raise Failure("no reference results file: the run in memory failed")
    return REFERENCE["results"]


def window_run(program, screen, scale, key, expected_code):
    """One run in a window: the screenshot against the memory picture, then the key."""
    label = f"{screen}, key {key}"
    with Xvfb(screen) as server, run_dir("spline-win-") as work:
        window_case(program, server, work, label, scale, key, expected_code)


def window_case(program, server, work, label, scale, key, expected_code):
    results = expected_results()
    trace = work.file("trace")
    picture = work.file("memory.png")
    env = environment(DISPLAY=server.display, SPLINE_PLOT_PNG=picture, SPLINE_PLOT_TRACE=trace)
    process = start_piped(program, work.path, env)
    try:
        process.stdin.write(NAMES)
        process.stdin.flush()
        if key != "stdin":
            process.stdin.close()
            process.stdin = None  # the end of standard input must not end the wait for a key

        presented = wait_for(
            lambda: os.path.exists(trace) and b"presented" in open(trace, "rb").read(), 10)
        expect(presented, f"[{label}] the window presents a frame")
        window = find_window("^natspline$", env)
        expect(window != "", f"[{label}] the window is found by its name")
        time.sleep(0.2)
        expect(process.poll() is None, f"[{label}] the run waits for a key")

        shot = work.file("window.png")
        subprocess.run(["import", "-window", window, shot], env=env, capture_output=True, timeout=10)
        size = image_size(shot)
        expect(size == f"{640 * scale} {480 * scale}", f"[{label}] the window is {scale}x ({size})")

        if key == "close":
            subprocess.run([CLOSE_REQUEST, window], env=env, capture_output=True, timeout=10)
        elif key == "stdin":
            process.stdin.write(b"q")  # a key on the terminal side ends the wait as well
            process.stdin.close()
            process.stdin = None
        else:
            subprocess.run(["xdotool", "key", key], env=env, capture_output=True, timeout=10)
        try:
            out, err = process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            kill_group(process)
            out, err = process.communicate()
    finally:
        kill_group(process)
    expect(process.returncode == expected_code,
           f"[{label}] the run ends with exit code {expected_code} ({process.returncode})")
    expect(out == b"" and err == b"", f"[{label}] nothing is printed ({out!r} {err!r})")

    expect(os.path.exists(picture), f"[{label}] the memory picture is written on leaving")
    if os.path.exists(picture) and os.path.exists(shot):
        expect_window_is_picture(shot, picture, scale, work, label)
    expect(work.read("res.txt") == results, f"[{label}] the results file is complete")


def no_display_run(program, display):
    label = "no display" if display is None else f"DISPLAY={display} with no server"
    results = expected_results()
    with run_dir("spline-nodisplay-") as work:
        env = environment() if display is None else environment(DISPLAY=display)
        started = time.monotonic()
        done = run_piped(program, work.path, NAMES, env, timeout=20)
        expect(done.returncode == EXIT_GRAPHICS_FAILURE, f"[{label}] exit code 1 ({done.returncode})")
        hint = done.stderr[len(DEVICE_ERROR):]
        expect(done.stderr.startswith(DEVICE_ERROR) and done.stdout == b"",
               f"[{label}] the device's error line first ({done.stdout!r} {done.stderr!r})")
        # The dialogue's way to a picture is its variable; --png is the command line's.
        why = b"no display" if display is None else b"no display: DISPLAY=%s cannot be opened (" % display.encode()
        expect(hint.startswith(b"natspline: " + why) and hint.count(b"\n") == 1
               and hint.endswith(b": SPLINE_PLOT_PNG=FILE\n") and b"--png" not in hint,
               f"[{label}] then one line: why (the display named), SPLINE_PLOT_PNG ({hint!r})")
        expect(work.read("res.txt") == results, f"[{label}] the results file is complete")
        print(f"     ({label}: the whole run took {1000 * (time.monotonic() - started):.0f} ms)")


def command_line_plot(program):
    """`spline --plot INPUT RESULTS` on a terminal of its own: the window opens, the terminal is read
    raw with nothing drawn on it, a key typed there ends the run with 0, the modes come back."""
    results = expected_results()
    with Xvfb("1024x768x24") as server, run_dir("spline-plotkey-") as work:
        env = environment(DISPLAY=server.display)
        run = PtyRun([program, "--plot", "nodes.dat", "res.txt"], work.path, env)
        try:
            expect(find_window("^natspline$", env) != "", "[--plot] the window opens")
            expect(wait_for(lambda: is_raw(run.modes())), "[--plot] the terminal is read raw")
            run.send(b"q")
            code = run.finish()
        finally:
            run.close()
        expect(code == EXIT_NORMAL, f"[--plot] a key on the terminal ends the run with 0 ({code})")
        expect(run.modes_after == run.modes_before, "[--plot] the terminal's modes as before")
        expect(b"\x1b[2J" not in run.output and b"\x1b[H" not in run.output,
               f"[--plot] nothing of the screens drawn on the terminal ({run.output[:200]!r})")
        expect(work.read("res.txt") == results, "[--plot] the results file is complete")


def main():
    global PROGRAM, CLOSE_REQUEST
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    program = PROGRAM = os.path.abspath(sys.argv[1])
    CLOSE_REQUEST = os.path.abspath(sys.argv[2])
    selection = sys.argv[3] if len(sys.argv) > 3 else None
    cases = Cases(echo_passed=True)
    cases.add("reference: a run in memory", lambda: reference_results(program))
    for screen, scale, key, code in (("1024x768x24", 1, "F10", EXIT_NORMAL),
                                     ("1600x1200x24", 2, "ctrl+Pause", EXIT_BREAK),
                                     ("1024x768x24", 1, "stdin", EXIT_NORMAL),
                                     ("1024x768x24", 1, "close", EXIT_NORMAL)):
        cases.add(f"window {screen}, key {key}",
                  lambda row=(screen, scale, key, code): window_run(program, *row))
    cases.add("command line --plot, key on the terminal", lambda: command_line_plot(program))
    for display in (None, ":77"):
        cases.add("no display" if display is None else f"DISPLAY={display} with no server",
                  lambda display=display: no_display_run(program, display))
    return cases.run(selection)


if __name__ == "__main__":
    sys.exit(main())
