#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own (its controlling terminal, 80x25), shows what it
wrote there with the terminal's control sequences left out, and ends with its exit code. Wine
gives a Windows program a console that works only on a terminal.

Usage: on_a_terminal.py COMMAND [ARGUMENT...]
"""
import fcntl
import os
import re
import select
import struct
import subprocess
import sys
import termios

CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]|\r")
TIMEOUT_S = 100  # without output for this long, the command is ended


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    process = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=slave, stderr=slave,
                               start_new_session=True,
                               preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    shown = b""
    while True:
        ready, _, _ = select.select([master], [], [], TIMEOUT_S)
        if not ready:
            os.killpg(process.pid, 9)
            shown += b"\n(no output for %d s: ended)\n" % TIMEOUT_S
            break
        try:
            piece = os.read(master, 4096)
        except OSError:  # EIO: the terminal closed by its last user
            break
        if not piece:
            break
        shown += piece
    os.close(master)
    code = process.wait()
    sys.stdout.write(CONTROL.sub(b"", shown.replace(b"\x1b[K\x1b[1C", b" ")).decode(errors="replace"))
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main())
