#!/usr/bin/env python3
"""Speed of the terminal console, measured on a pseudo-terminal of its own:
- start: from just before the process is started to the last byte of the title screen's frame
  (the cursor put at column 3 row 10 and shown);
- echo: from a key written to the terminal to the end of the frame that shows it.

Usage: scripts/bench-terminal.py [PROGRAM] [RUNS]   (default build/spline, 50 runs)
"""
import fcntl
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "spline"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 50
TITLE_DRAWN = b"\x1b[10;3H\x1b[?25h"
SHOW_CURSOR = b"\x1b[?25h"
ENV = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def read_until(master, buffer, wanted, start, timeout=5.0):
    deadline = time.monotonic() + timeout
    while wanted not in buffer[start:]:
        ready, _, _ = select.select([master], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            raise TimeoutError(wanted)
        buffer += os.read(master, 65536)
    return buffer, time.perf_counter()


def one_run(workdir, keys):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    started = time.perf_counter()
    process = subprocess.Popen([PROGRAM], stdin=slave, stdout=slave, stderr=slave, cwd=workdir,
                               env=ENV, start_new_session=True,
                               preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    output, drawn = read_until(master, b"", TITLE_DRAWN, 0)
    start_ms = (drawn - started) * 1000
    os.write(master, b"\r")
    output, _ = read_until(master, output, b"\x1b[5;45H" + SHOW_CURSOR, 0)
    echoes = []
    for i in range(keys):
        key = b"a" if i % 2 == 0 else b"\x7f"  # a letter, then Backspace: each is echoed
        mark = len(output)
        sent = time.perf_counter()
        os.write(master, key)
        output, shown = read_until(master, output, SHOW_CURSOR, mark)
        echoes.append((shown - sent) * 1000)
    os.write(master, b"\x03")
    process.wait(timeout=10)
    os.close(master)
    os.close(slave)
    return start_ms, echoes


def summary(name, values):
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(len(values) * 0.95))]
    print(f"{name}: median {statistics.median(values):.2f} ms, 95th percentile {p95:.2f} ms, "
          f"max {values[-1]:.2f} ms over {len(values)}")


def main():
    workdir = tempfile.mkdtemp(prefix="spline-bench-")
    try:
        starts, echoes = [], []
        for _ in range(RUNS):
            start_ms, run_echoes = one_run(workdir, 20)
            starts.append(start_ms)
            echoes.extend(run_echoes)
        summary("start to title screen drawn", starts)
        summary("key echo", echoes)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
