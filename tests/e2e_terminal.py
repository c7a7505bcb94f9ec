#!/usr/bin/env python3
"""The built program on a pseudo-terminal of its own: the dialogue's bytes, the results file, the
exit codes, and the terminal modes before and after (normal end, Ctrl-C, SIGINT, SIGTERM, hang-up,
a run-time error, a small terminal, a resize).

Usage: e2e_terminal.py PROGRAM NODES_FILE
"""
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROGRAM = os.path.abspath(sys.argv[1])
NODES = os.path.abspath(sys.argv[2])
ENV = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
ENV["LANG"] = "C.UTF-8"

TITLE = "Программа сплайн-интерполяции".encode()
FIRST_PROMPT = "Введите  имя  файла  исходных  данных ".encode()
SECOND_PROMPT = "Введите  имя  файла  результатов расчета ".encode()
BGI = b"BGI Error: Graphics not initialized (use InitGraph)"
SHOW_CURSOR = b"\x1b[?25h"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


class Run:
    """The program started on a new pseudo-terminal that is its controlling terminal."""

    def __init__(self, workdir, rows=25, columns=80):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.slave = slave
        self.modes_before = termios.tcgetattr(slave)
        self.stty_before = stty(slave)
        self.output = b""
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [PROGRAM], stdin=slave, stdout=slave, stderr=slave, cwd=workdir, env=ENV,
            start_new_session=True, restore_signals=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))

    def read_until(self, wanted, timeout=5.0):
        """Reads the terminal until wanted is in what came after the mark; False at the timeout."""
        deadline = time.monotonic() + timeout
        while wanted not in self.output[self.mark:]:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:  # EIO: the program has closed the terminal
                    return wanted in self.output[self.mark:]
                if not chunk:
                    return False
                self.output += chunk
        return True

    mark = 0

    def set_mark(self):
        self.mark = len(self.output)

    def send(self, data):
        self.set_mark()
        os.write(self.master, data)

    def finish(self, timeout=10.0):
        """Waits for the exit, reading what is left; returns the exit code."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    pass
        if self.process.poll() is None:
            self.process.kill()
        code = self.process.wait()
        while select.select([self.master], [], [], 0.05)[0]:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            self.output += chunk
        self.modes_after = termios.tcgetattr(self.slave)
        self.stty_after = stty(self.slave)
        return code

    def close(self):
        os.close(self.slave)
        os.close(self.master)


class Screen:
    """What a VT terminal shows after the bytes: the subset the program sends (CUP, SGR, ED 2,
    cursor visibility, CR, LF, text)."""

    TOKEN = re.compile(r"\x1b\[([?0-9;]*)([A-Za-z])|(.)", re.S)

    def __init__(self, data, rows=25, columns=80):
        self.rows, self.columns = rows, columns
        self.cells = [[(" ", 39, 49)] * columns for _ in range(rows)]
        self.row = self.column = 0
        self.fg, self.bg = 39, 49
        self.cursor_visible = True
        for m in self.TOKEN.finditer(data.decode("utf-8", "replace")):
            params, final, char = m.groups()
            if final == "H":
                r, _, c = params.partition(";")
                self.row, self.column = int(r or 1) - 1, int(c or 1) - 1
            elif final == "m":
                for p in (params or "0").split(";"):
                    p = int(p or 0)
                    if p == 0:
                        self.fg, self.bg = 39, 49
                    elif 30 <= p <= 37 or 90 <= p <= 97:
                        self.fg = p
                    elif 40 <= p <= 47:
                        self.bg = p
            elif final == "J" and params == "2":
                self.cells = [[(" ", self.fg, self.bg)] * columns for _ in range(rows)]
            elif final in ("h", "l") and params == "?25":
                self.cursor_visible = final == "h"
            elif char == "\r":
                self.column = 0
            elif char == "\n":
                if self.row == rows - 1:
                    self.cells = self.cells[1:] + [[(" ", self.fg, self.bg)] * columns]
                else:
                    self.row += 1
            elif char is not None and char >= " ":
                if self.row < rows and self.column < columns:
                    self.cells[self.row][self.column] = (char, self.fg, self.bg)
                self.column += 1

    def text(self, column, row, length):
        return "".join(self.cells[row - 1][column - 1 + i][0] for i in range(length))

    def colours(self, column, row, length=1):
        """The set of (fg, bg) of the cells; a text in one colour gives one pair."""
        return {self.cells[row - 1][column - 1 + i][1:] for i in range(length)}


def stty(fd):
    return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True).stdout


def check_restored(run, name):
    check(run.modes_after == run.modes_before, name + ": terminal modes as before")
    check(run.stty_after == run.stty_before, name + ": stty -a as before")
    tail = run.output[run.output.rfind(b"\x1b[0m"):]
    check(SHOW_CURSOR in tail, name + ": colours reset and the cursor shown at the end")


def start_at_first_prompt(workdir, rows=25, columns=80):
    run = Run(workdir, rows, columns)
    check(run.read_until(b"\x1b[10;3H" + SHOW_CURSOR), "title screen drawn, cursor at column 3 row 10")
    run.send(b"\r")
    check(run.read_until(FIRST_PROMPT) and run.read_until(b"\x1b[5;45H" + SHOW_CURSOR),
          "first prompt, cursor in the first field")
    return run


def pipe_run(workdir, results_name):
    """The same run through pipes (the headless console): the results file to compare with."""
    subprocess.run([PROGRAM], input=f"\nnodes.dat\n{results_name}\n".encode(), cwd=workdir,
                   env=ENV, capture_output=True, start_new_session=True, timeout=20)
    with open(os.path.join(workdir, results_name), "rb") as f:
        return f.read()


def test_whole_dialogue(workdir):
    run = Run(workdir)
    check(run.read_until(b"\x1b[10;3H" + SHOW_CURSOR), "title screen drawn")
    during = termios.tcgetattr(run.slave)
    check(not (during[3] & (termios.ICANON | termios.ECHO | termios.ISIG)),
          "raw input during the run")
    title = Screen(run.output)
    # The title in yellow on blue at column 26 of row 9 (the box scrolled up by one row).
    check(title.text(26, 9, 29) == TITLE.decode() and title.colours(26, 9, 29) == {(93, 44)},
          "title: yellow on blue at columns 26-54 of row 9")
    check(title.text(36, 17, 9) == "Внимание!" and title.colours(36, 17, 9) == {(31, 44)},
          "red notice on blue at columns 36-44 of row 17")
    check(title.colours(16, 18, 49) == {(97, 44)} and title.colours(7, 19, 49) == {(97, 44)},
          "the notice lines white on blue")
    check(title.colours(1, 1, 80) == {(37, 47)} and title.colours(75, 8)  == {(37, 40)} and
          title.colours(8, 21, 68) == {(37, 40)}, "light grey screen and the black shadow's edge")
    check(title.text(7, 20, 68) == " " * 68 and title.colours(7, 20, 68) == {(97, 44)},
          "row 20 of the box empty")
    run.send(b"\r")
    check(run.read_until(FIRST_PROMPT), "first prompt")
    run.send("nodes.dat\r".encode())
    check(run.read_until(SECOND_PROMPT), "second prompt after the first name")
    check(run.read_until(b"\x1b[11;46H" + SHOW_CURSOR), "cursor in the second field")
    run.send(b"r")
    check(run.read_until(b"\x1b[0;30;46mr"), "typed character echoed black on cyan")
    run.send(b"\x7f")
    check(run.read_until(b"\x1b[11;46H" + SHOW_CURSOR), "backspace took it back")
    results_name = "результат.txt"
    run.send(results_name.encode() + b"\r")
    code = run.finish()
    check(code == 1, f"without a display the plot ends the run with exit code 1 (got {code})")
    after_restore = run.output[run.output.rfind(b"\x1b[?25h"):]
    check(BGI in run.output, "graphics message shown")
    check(BGI in after_restore, "graphics message repeated after the screen, readable after the end")
    check_restored(run, "normal end")
    run.close()
    path = os.path.join(workdir, results_name)
    check(os.path.exists(path), "results file under its Cyrillic name, UTF-8 on disk")
    if os.path.exists(path):
        with open(path, "rb") as f:
            written = f.read()
        expected = pipe_run(workdir, "pipe.txt")
        check(len(written) > 0 and written == expected,
              "results file complete, the same as the piped run's")


def test_ctrl_c_at_the_first_prompt(workdir):
    run = start_at_first_prompt(workdir)
    run.send(b"ab\x03")
    check(run.read_until(b"^C"), "Ctrl-C shows ^C")
    code = run.finish()
    check(code == 255, f"Ctrl-C at a prompt: exit code 255 (got {code})")
    check(b"Runtime error" not in run.output, "Ctrl-Break: no message")
    check_restored(run, "Ctrl-C")
    run.close()


def test_signals(workdir):
    for sig, expected_code, name in ((signal.SIGTERM, 128 + signal.SIGTERM, "SIGTERM"),
                                     (signal.SIGINT, 255, "SIGINT")):
        run = start_at_first_prompt(workdir)
        run.process.send_signal(sig)
        code = run.finish()
        check(code == expected_code, f"{name} at a prompt: exit code {expected_code} (got {code})")
        if sig == signal.SIGINT:
            check(b"^C" in run.output[run.mark:], "SIGINT counts as Ctrl-Break: ^C")
        check_restored(run, name)
        run.close()


def test_hang_up(workdir):
    run = start_at_first_prompt(workdir)
    os.close(run.master)
    try:
        code = run.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        run.process.kill()
        code = run.process.wait()
    check(code == 128 + signal.SIGHUP, f"hang-up: exit code 129 (got {code})")
    os.close(run.slave)


def test_run_time_error_over_the_prompt_screen(workdir):
    run = start_at_first_prompt(workdir)
    run.send(b"missing.dat\r")
    check(run.read_until(b"\x1b[11;46H" + SHOW_CURSOR), "second field")
    run.send(b"out.txt\r")
    code = run.finish()
    check(code == 2, f"missing input file: run-time error 2 (got {code})")
    # Written at the cursor, from the start of the second field, over the prompt screen, and
    # still there after the end.
    screen = Screen(run.output)
    message = screen.text(46, 11, 31)
    check(re.fullmatch(r"Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.", message) is not None,
          f"run-time error from the start of the second field (saw {message!r})")
    check(screen.text(5, 5, 38) == FIRST_PROMPT.decode(), "the prompt screen stays under it")
    check_restored(run, "run-time error")
    run.close()


def test_run_time_error_on_a_small_terminal(workdir):
    # On 9 rows the second field (row 11) cannot be seen: the message follows the restored screen.
    run = Run(workdir, rows=9, columns=80)
    check(run.read_until("Программа".encode()), "small terminal: title drawn")
    time.sleep(0.2)
    run.send(b"\r")
    time.sleep(0.2)
    run.send(b"missing.dat\r")
    time.sleep(0.2)
    run.send(b"out.txt\r")
    code = run.finish()
    check(code == 2, f"small terminal: run-time error 2 (got {code})")
    after_restore = run.output[run.output.rfind(SHOW_CURSOR):]
    check(re.search(rb"Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.\r+\n", after_restore)
          is not None, "the message repeated after the restore, where it can be read")
    check_restored(run, "run-time error on a small terminal")
    run.close()


def test_stop_and_continue(workdir):
    run = start_at_first_prompt(workdir)
    run.process.send_signal(signal.SIGSTOP)
    time.sleep(0.1)
    termios.tcsetattr(run.slave, termios.TCSANOW, run.modes_before)  # as a shell does on a stop
    run.set_mark()
    run.process.send_signal(signal.SIGCONT)
    check(run.read_until(b"\x1b[2J") and run.read_until(b"\x1b[5;45H" + SHOW_CURSOR),
          "continued: the screen drawn again")
    during = termios.tcgetattr(run.slave)
    check(not (during[3] & (termios.ICANON | termios.ECHO | termios.ISIG)), "continued: raw again")
    run.send(b"\x03")
    code = run.finish()
    check(code == 255, f"continued: Ctrl-C still ends with 255 (got {code})")
    check_restored(run, "stop and continue")
    run.close()


def test_small_terminal(workdir):
    run = start_at_first_prompt(workdir, rows=15, columns=60)
    places = [(int(r), int(c)) for r, c in re.findall(rb"\x1b\[(\d+);(\d+)H", run.output)]
    check(places and all(r <= 15 and c <= 60 for r, c in places),
          "on a 60x15 terminal nothing is drawn beyond it")
    check(run.output.count(b"\n") == 0, "no line feed scrolls the small terminal")
    run.send(b"nodes.dat\r")
    check(run.read_until(SECOND_PROMPT[:30]), "the run goes on: second prompt, cut at the edge")
    run.send(b"small.txt\r")
    code = run.finish()
    check(code == 1 and os.path.exists(os.path.join(workdir, "small.txt")),
          f"small terminal: the run ends as usual (got {code})")
    check_restored(run, "small terminal")
    run.close()


def test_resize(workdir):
    run = start_at_first_prompt(workdir, rows=20, columns=70)
    run.set_mark()
    # The new size: the kernel sends SIGWINCH to the program's process group.
    fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    check(run.read_until(b"\x1b[2J"), "resize: the screen is drawn again")
    check(run.read_until(b"\x1b[25;1H"), "resize: now all 25 rows are drawn")
    run.send(b"\x1b")
    run.send(b"\x03")
    code = run.finish()
    check(code == 255, f"Escape adds nothing; Ctrl-C then ends with 255 (got {code})")
    run.close()


def main():
    workdir = tempfile.mkdtemp(prefix="spline-pty-")
    try:
        shutil.copy(NODES, os.path.join(workdir, "nodes.dat"))
        for test in (test_whole_dialogue, test_ctrl_c_at_the_first_prompt, test_signals,
                     test_hang_up, test_run_time_error_over_the_prompt_screen,
                     test_run_time_error_on_a_small_terminal, test_stop_and_continue,
                     test_small_terminal, test_resize):
            before = len(failures)
            test(workdir)
            print(("ok   " if len(failures) == before else "FAIL ") + test.__name__)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
