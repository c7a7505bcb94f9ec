#!/usr/bin/env python3
"""From the second Enter (the results file name) to the first frame shown in the window.

Runs the built program RUNS times under one Xvfb server of its own, each time in a fresh folder
with the sample nodes. The title Enter and the input file name go in first; after a pause the
results file name and its Enter are written at a CLOCK_MONOTONIC time t0; the program appends
"presented <CLOCK_MONOTONIC ns>" to SPLINE_PLOT_TRACE after each frame; the first one is t1.
t1 - t0 covers loading, the spline and its report, SDL's start, the window, the drawing and the
first present. Prints each figure and the median, min and max. Target: at most 100 ms.

With --wayland the window is a Wayland one: the program runs with WAYLAND_DISPLAY and no DISPLAY,
as a client of one weston of its own (on weston's X11 backend inside an Xvfb server, a 1024x768
desktop, as the X11 mode's screen) for all runs. The window is drawn again when the compositor
shows, exposes or sizes it, so that mode also prints the time to the last "presented" line that
came within 500 ms of t0 (the last present of the start).

With --bare BARE (bench/bare_sdl.c, built with -DSPLINE_BENCHMARKS=ON) each run of the program
is followed, on the same display, by a run of that bare SDL2 program, timed from just before its
start to its first present; the medians of both and their ratio are printed (target: the
program's Enter-to-first-frame at most 0.6 times the bare program's start-to-first-present).

usage: first_frame.py [--wayland] [--bare BARE] PROGRAM [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_harness import (  # noqa: E402
    SAMPLE_NODES, Weston, Workdir, Xvfb, environment, kill_group, start_piped)

START_WINDOW_NS = 500_000_000  # presents within this time of t0 belong to the start


def first_present(trace, timeout=10):
    """The CLOCK_MONOTONIC nanoseconds of the first "presented" line of the trace file, waiting
    for it at most timeout seconds; None when none came."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(trace):
            with open(trace) as f:
                for line in f:
                    if line.startswith("presented "):
                        return int(line.split()[1])
        time.sleep(0.001)
    return None


def one_run(program, display, presents=None):
    """t1 - t0 in ms for the first present; the times of all presents of the start are appended
    to `presents` when it is a list. `display` is a DISPLAY value or a function that gives the
    environment of the run from the trace file's name."""
    with Workdir(prefix="spline-frame-", nodes=SAMPLE_NODES) as work:
        return time_first_frame(program, display, work, presents)


def time_first_frame(program, display, work, presents=None):
    trace = work.file("trace")
    if callable(display):
        env = display(trace)
    else:
        env = environment(DISPLAY=display, SPLINE_PLOT_TRACE=trace)
    process = start_piped(program, work.path, env, output=subprocess.DEVNULL)
    process.stdin.write(b"\r\nnodes.dat\r\n")
    process.stdin.flush()
    time.sleep(0.3)
    t0 = time.monotonic_ns()
    process.stdin.write(b"res.txt\r\n")
    process.stdin.flush()
    t1 = first_present(trace)
    if presents is not None and t1 is not None:
        time.sleep(max(0.0, (t0 + START_WINDOW_NS - time.monotonic_ns()) / 1e9))
        with open(trace) as f:
            times = [int(line.split()[1]) for line in f if line.startswith("presented ")]
        presents.append([(t - t0) / 1e6 for t in times if t - t0 <= START_WINDOW_NS])
    process.stdin.write(b" ")  # a key on standard input ends the wait
    process.stdin.close()
    try:
        process.wait(timeout=10)
    finally:
        kill_group(process)
    return None if t1 is None else (t1 - t0) / 1e6


def bare_run(bare, display):
    """From just before the bare SDL2 program is started to its first present, in ms."""
    with Workdir(prefix="spline-bare-", nodes=SAMPLE_NODES) as work:
        trace = work.file("trace")
        env = display(trace) if callable(display) else environment(DISPLAY=display,
                                                                    SPLINE_PLOT_TRACE=trace)
        t0 = time.monotonic_ns()
        process = start_piped(bare, work.path, env, output=subprocess.DEVNULL)
        t1 = first_present(trace)
        process.stdin.write(b" ")
        process.stdin.close()
        try:
            process.wait(timeout=10)
        finally:
            kill_group(process)
        return None if t1 is None else (t1 - t0) / 1e6


def main():
    arguments = sys.argv[1:]
    wayland = bool(arguments) and arguments[0] == "--wayland"
    if wayland:
        arguments = arguments[1:]
    bare = None
    if arguments and arguments[0] == "--bare":
        bare = os.path.abspath(arguments[1])
        arguments = arguments[2:]
    program = os.path.abspath(arguments[0])
    runs = int(arguments[1]) if len(arguments) > 1 else 20
    presents = [] if wayland else None
    bare_figures = []

    def turns(display):
        figures = []
        for _ in range(runs):
            figures.append(one_run(program, display, presents))
            if bare is not None:
                bare_figures.append(bare_run(bare, display))
        return figures

    if wayland:
        with Weston(1024, 768) as desk:
            def client(trace):
                return desk.client_environment(SPLINE_PLOT_TRACE=trace)
            figures = turns(client)
    else:
        with Xvfb("1024x768x24") as server:
            figures = turns(server.display)
    shown = [f for f in figures if f is not None]
    print("ms:", " ".join(f"{f:.1f}" for f in shown))
    if len(shown) != len(figures):
        print(f"{len(figures) - len(shown)} runs showed no frame")
    if shown:
        print(f"second Enter to first frame: median {statistics.median(shown):.1f} ms, "
              f"min {min(shown):.1f}, max {max(shown):.1f} ({len(shown)} runs)")
    if presents:
        last = [p[-1] for p in presents if p]
        print("presents of the start per run:", " ".join(str(len(p)) for p in presents))
        print(f"second Enter to the last present of the start: median "
              f"{statistics.median(last):.1f} ms, min {min(last):.1f}, max {max(last):.1f}")
    bare_shown = [f for f in bare_figures if f is not None]
    if bare_shown:
        print("bare ms:", " ".join(f"{f:.1f}" for f in bare_shown))
        print(f"bare SDL2 start to first present: median {statistics.median(bare_shown):.1f} ms, "
              f"min {min(bare_shown):.1f}, max {max(bare_shown):.1f} ({len(bare_shown)} runs)")
        if shown:
            print(f"ratio of the medians: {statistics.median(shown) / statistics.median(bare_shown):.2f}")


if __name__ == "__main__":
    main()
