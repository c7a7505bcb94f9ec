#!/usr/bin/env python3
"""Speed of the terminal console, measured on a pseudo-terminal of its own:
- start: from just before the process is started to the last byte of the title screen's frame
  (the cursor put at column 3 row 10 and shown);
- echo: from a key written to the terminal to the end of the frame that shows it.

Usage: scripts/bench-terminal.py [PROGRAM] [RUNS]   (default build/natspline, 50 runs)
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_harness import (  # noqa: E402
    FIRST_FIELD_READY, SHOW_CURSOR, TITLE_SCREEN_DRAWN, PtyRun, Workdir, environment)

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "natspline"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 50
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
