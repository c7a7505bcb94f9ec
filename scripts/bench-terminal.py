#!/usr/bin/env python3
"""Speed of the terminal console, measured on a pseudo-terminal of its own:
- start: from just before the process is started to the last byte of the title screen's frame
  (the cursor put at column 3 row 10 and shown);
- echo: from a key written to the terminal to the end of the frame that shows it.

With --xvfb the program runs with DISPLAY naming an Xvfb of the script's own: SDL's video then
starts while the title screen waits for its Enter, before the prompts whose echo is timed.

Usage: scripts/bench-terminal.py [--xvfb] [PROGRAM] [RUNS]   (default build/natspline, 50 runs)
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_harness import (  # noqa: E402
    FIRST_FIELD_READY, SHOW_CURSOR, TITLE_SCREEN_DRAWN, PtyRun, Workdir, Xvfb, environment)

HERE = os.path.dirname(os.path.abspath(__file__))
ARGUMENTS = sys.argv[1:]
WITH_XVFB = bool(ARGUMENTS) and ARGUMENTS[0] == "--xvfb"
if WITH_XVFB:
    ARGUMENTS = ARGUMENTS[1:]
PROGRAM = os.path.abspath(ARGUMENTS[0] if ARGUMENTS else os.path.join(HERE, "..", "build", "natspline"))
RUNS = int(ARGUMENTS[1]) if len(ARGUMENTS) > 1 else 50
ENV = environment()


def read_until(run, wanted):
    """The perf_counter time at which wanted came after the mark."""
    if not run.read_until(wanted):
        raise TimeoutError(wanted)
    return run.found_at


def one_run(workdir, keys):
    run = PtyRun(PROGRAM, workdir, ENV, record_stty=False)
    try:
        drawn = read_until(run, TITLE_SCREEN_DRAWN)
        start_ms = (drawn - run.started) * 1000
        run.send(b"\r")
        read_until(run, FIRST_FIELD_READY)
        echoes = []
        for i in range(keys):
            key = b"a" if i % 2 == 0 else b"\x7f"  # a letter, then Backspace: each is echoed
            sent = time.perf_counter()
            run.send(key)
            shown = read_until(run, SHOW_CURSOR)
            echoes.append((shown - sent) * 1000)
        run.send(b"\x03")
        run.process.wait(timeout=10)
    finally:
        run.close()
    return start_ms, echoes


def summary(name, values):
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(len(values) * 0.95))]
    print(f"{name}: median {statistics.median(values):.2f} ms, 95th percentile {p95:.2f} ms, "
          f"max {values[-1]:.2f} ms over {len(values)}")


def main():
    global ENV
    if WITH_XVFB:
        with Xvfb("1024x768x24") as server:
            ENV = environment(DISPLAY=server.display)
            measure()
    else:
        measure()


def measure():
    with Workdir(prefix="spline-bench-") as work:
        starts, echoes = [], []
        for _ in range(RUNS):
            start_ms, run_echoes = one_run(str(work.path), 20)
            starts.append(start_ms)
            echoes.extend(run_echoes)
        summary("start to title screen drawn", starts)
        summary("key echo", echoes)


if __name__ == "__main__":
    main()
