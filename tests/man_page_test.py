#!/usr/bin/env python3
"""The manual page: groff reads it without a single warning, and its EXIT STATUS names every exit
code of the table of ends in platform/limits.h (the signals' codes as 128 + the signal).

Usage: man_page_test.py docs/spline.1 platform/limits.h
"""
import re
import shutil
import signal
import subprocess
import sys


def main():
    page_path, limits_path = sys.argv[1], sys.argv[2]
    failures = []
    if shutil.which("groff") is None:
        print("FAIL: groff is not installed (scripts/install-deps.sh installs groff-base)")
        return 1
    done = subprocess.run(["groff", "-man", "-ww", "-z", page_path], capture_output=True)
    if done.returncode != 0 or done.stdout or done.stderr:
        failures.append("groff -man -ww -z: exit %d, %r" % (done.returncode, (done.stdout + done.stderr)[:500]))

    page = open(page_path, encoding="utf-8").read()
    exit_status = page.split(".SH EXIT STATUS", 1)[-1].split(".SH ", 1)[0]
    listed = set(int(n) for n in re.findall(r"\b(\d{1,3})\b", exit_status))
    limits = open(limits_path, encoding="utf-8").read()
    codes = {name: int(value) for name, value in
             re.findall(r"constexpr int ((?:EXIT|ERROR)_\w+) = (\d+);", limits)}
    codes.pop("EXIT_SIGNAL_BASE", None)
    for number in (signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE, signal.SIGTERM):
        codes["EXIT_SIGNAL_BASE + " + signal.Signals(number).name] = 128 + number
    if len(codes) < 20:
        failures.append("only %d codes read from %s" % (len(codes), limits_path))
    for name, code in sorted(codes.items(), key=lambda item: item[1]):
        if code not in listed:
            failures.append("EXIT STATUS does not name %d (%s)" % (code, name))
    for line in failures:
        print("FAIL:", line)
    print("%d passed, %d failed" % (1 + len(codes) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
