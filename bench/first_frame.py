#!/usr/bin/env python3
"""From the second Enter (the results file name) to the first frame shown in the window.

Runs the built program RUNS times under one Xvfb server of its own, each time in a fresh folder
with the sample nodes. The title Enter and the input file name go in first; after a pause the
results file name and its Enter are written at a CLOCK_MONOTONIC time t0; the program appends
"presented <CLOCK_MONOTONIC ns>" to SPLINE_PLOT_TRACE after each frame; the first one is t1.
t1 - t0 covers loading, the spline and its report, SDL's start, the window, the drawing and the
first present. Prints each figure and the median, min and max. Target: at most 100 ms.

usage: first_frame.py PROGRAM [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_harness import SAMPLE_NODES, Workdir, Xvfb, environment, kill_group, start_piped  # noqa: E402


def one_run(program, display):
    with Workdir(prefix="spline-frame-", nodes=SAMPLE_NODES) as work:
        return time_first_frame(program, display, work)


def time_first_frame(program, display, work):
    trace = work.file("trace")
    env = environment(DISPLAY=display, SPLINE_PLOT_TRACE=trace)
    process = start_piped(program, work.path, env, output=subprocess.DEVNULL)
    process.stdin.write(b"\r\nnodes.dat\r\n")
    process.stdin.flush()
    time.sleep(0.3)
    t0 = time.monotonic_ns()
    process.stdin.write(b"res.txt\r\n")
    process.stdin.flush()
    t1 = None
    deadline = time.monotonic() + 10
    while t1 is None and time.monotonic() < deadline:
        if os.path.exists(trace):
            with open(trace) as f:
                for line in f:
                    if line.startswith("presented "):
                        t1 = int(line.split()[1])
                        break
        time.sleep(0.001)
    process.stdin.write(b" ")  # a key on standard input ends the wait
    process.stdin.close()
    try:
        process.wait(timeout=10)
    finally:
        kill_group(process)
    return None if t1 is None else (t1 - t0) / 1e6


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    with Xvfb("1024x768x24") as server:
        figures = [one_run(program, server.display) for _ in range(runs)]
    shown = [f for f in figures if f is not None]
    print("ms:", " ".join(f"{f:.1f}" for f in shown))
    if len(shown) != len(figures):
        print(f"{len(figures) - len(shown)} runs showed no frame")
    if shown:
        print(f"second Enter to first frame: median {statistics.median(shown):.1f} ms, "
              f"min {min(shown):.1f}, max {max(shown):.1f} ({len(shown)} runs)")


if __name__ == "__main__":
    main()
