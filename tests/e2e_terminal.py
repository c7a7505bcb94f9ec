#!/usr/bin/env python3
"""The built program on a pseudo-terminal of its own: the dialogue's bytes, the results file, the
exit codes, and the terminal modes before and after (normal end, Ctrl-C, SIGINT, SIGTERM, hang-up,
a run-time error, a small terminal, a resize).

Usage: e2e_terminal.py PROGRAM NODES_FILE
"""
import fcntl
import os
import re
import signal
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    CLEAR_SCREEN, EXIT_BREAK, EXIT_GRAPHICS_FAILURE, FIRST_FIELD_READY, GRAPHICS_FAILURE_LINE,
    PROGRAM_TITLE, SECOND_FIELD_READY, SHOW_CURSOR, TITLE_SCREEN_DRAWN, Cases, PtyRun, Screen,
    Workdir, answers, environment, expect, is_raw, run_piped)
import e2e_harness  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
NODES = os.path.abspath(sys.argv[2])
ENV = environment()

TITLE = PROGRAM_TITLE.encode()
FIRST_PROMPT = e2e_harness.FIRST_PROMPT.encode()
SECOND_PROMPT = e2e_harness.SECOND_PROMPT.encode()
BGI = GRAPHICS_FAILURE_LINE.encode()


def Run(workdir, rows=25, columns=80):
    """The program started on a new pseudo-terminal that is its controlling terminal."""
    return PtyRun(PROGRAM, workdir, ENV, rows, columns)


def check_restored(run, name):
    expect(run.modes_after == run.modes_before, name + ": terminal modes as before")
    expect(run.stty_after == run.stty_before, name + ": stty -a as before")
    tail = run.output[run.output.rfind(b"\x1b[0m"):]
    expect(SHOW_CURSOR in tail, name + ": colours reset and the cursor shown at the end")


def start_at_first_prompt(workdir, rows=25, columns=80):
    run = Run(workdir, rows, columns)
    expect(run.read_until(TITLE_SCREEN_DRAWN), "title screen drawn, cursor at column 3 row 10")
    run.send(b"\r")
    expect(run.read_until(FIRST_PROMPT) and run.read_until(FIRST_FIELD_READY),
           "first prompt, cursor in the first field")
    return run


def pipe_run(workdir, results_name):
    """The same run through pipes (the headless console): the results file to compare with."""
    run_piped(PROGRAM, workdir, answers("nodes.dat", results_name), ENV, timeout=20)
    with open(os.path.join(workdir, results_name), "rb") as f:
        return f.read()


def test_whole_dialogue(workdir):
    run = Run(workdir)
    expect(run.read_until(TITLE_SCREEN_DRAWN), "title screen drawn")
    during = termios.tcgetattr(run.slave)
    expect(is_raw(during), "raw input during the run")
    title = Screen(run.output)
    # The title in yellow on blue at column 26 of row 9 (the box scrolled up by one row).
    expect(title.text(26, 9, 29) == TITLE.decode() and title.colours(26, 9, 29) == {(93, 44)},
           "title: yellow on blue at columns 26-54 of row 9")
    expect(title.text(36, 17, 9) == "Внимание!" and title.colours(36, 17, 9) == {(31, 44)},
           "red notice on blue at columns 36-44 of row 17")
    expect(title.colours(16, 18, 49) == {(97, 44)} and title.colours(7, 19, 49) == {(97, 44)},
           "the notice lines white on blue")
    expect(title.colours(1, 1, 80) == {(37, 47)} and title.colours(75, 8)  == {(37, 40)} and
           title.colours(8, 21, 68) == {(37, 40)}, "light grey screen and the black shadow's edge")
    expect(title.text(7, 20, 68) == " " * 68 and title.colours(7, 20, 68) == {(97, 44)},
           "row 20 of the box empty")
    run.send(b"\r")
    expect(run.read_until(FIRST_PROMPT), "first prompt")
    run.send("nodes.dat\r".encode())
    expect(run.read_until(SECOND_PROMPT), "second prompt after the first name")
    expect(run.read_until(SECOND_FIELD_READY), "cursor in the second field")
    run.send(b"r")
    expect(run.read_until(b"\x1b[0;30;46mr"), "typed character echoed black on cyan")
    run.send(b"\x7f")
    expect(run.read_until(SECOND_FIELD_READY), "backspace took it back")
    results_name = "результат.txt"
    run.send(results_name.encode() + b"\r")
    code = run.finish()
    expect(code == EXIT_GRAPHICS_FAILURE,
           f"without a display the plot ends the run with exit code 1 (got {code})")
    after_restore = run.output[run.output.rfind(b"\x1b[?25h"):]
    expect(BGI in run.output, "graphics message shown")
    expect(BGI in after_restore,
           "graphics message repeated after the screen, readable after the end")
    check_restored(run, "normal end")
    run.close()
    path = os.path.join(workdir, results_name)
    expect(os.path.exists(path), "results file under its Cyrillic name, UTF-8 on disk")
    if os.path.exists(path):
        with open(path, "rb") as f:
            written = f.read()
        expected = pipe_run(workdir, "pipe.txt")
        expect(len(written) > 0 and written == expected,
               "results file complete, the same as the piped run's")


def test_ctrl_c_at_the_first_prompt(workdir):
    run = start_at_first_prompt(workdir)
    run.send(b"ab\x03")
    expect(run.read_until(b"^C"), "Ctrl-C shows ^C")
    code = run.finish()
    expect(code == EXIT_BREAK, f"Ctrl-C at a prompt: exit code 255 (got {code})")
    expect(b"Runtime error" not in run.output, "Ctrl-Break: no message")
    check_restored(run, "Ctrl-C")
    run.close()


def test_signals(workdir):
    for sig, expected_code, name in ((signal.SIGTERM, 128 + signal.SIGTERM, "SIGTERM"),
                                     (signal.SIGINT, EXIT_BREAK, "SIGINT")):
        run = start_at_first_prompt(workdir)
        run.process.send_signal(sig)
        code = run.finish()
        expect(code == expected_code, f"{name} at a prompt: exit code {expected_code} (got {code})")
        if sig == signal.SIGINT:
            expect(b"^C" in run.output[run.mark:], "SIGINT counts as Ctrl-Break: ^C")
        check_restored(run, name)
        run.close()


def test_hang_up(workdir):
    run = start_at_first_prompt(workdir)
    run.hang_up()
    try:
        code = run.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        run.process.kill()
        code = run.process.wait()
    expect(code == 128 + signal.SIGHUP, f"hang-up: exit code 129 (got {code})")
    run.close()


def test_run_time_error_over_the_prompt_screen(workdir):
    run = start_at_first_prompt(workdir)
    run.send(b"missing.dat\r")
    expect(run.read_until(SECOND_FIELD_READY), "second field")
    run.send(b"out.txt\r")
    code = run.finish()
    expect(code == 2, f"missing input file: run-time error 2 (got {code})")
    # Written at the cursor, from the start of the second field (row 11), over the prompt screen,
    # and still there after the end: the lines written after the restore scroll the 25-row
    # terminal, so the picture may stand higher by as many rows.
    screen = Screen(run.output)
    pattern = r"Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\."
    rows = [r for r in range(8, 12) if re.fullmatch(pattern, screen.text(46, r, 31))]
    expect(len(rows) == 1, "run-time error from the start of the second field "
                           f"(saw {[screen.text(46, r, 31) for r in range(8, 12)]!r})")
    shift = 11 - rows[0] if rows else 0
    expect(screen.text(5, 5 - shift, 38) == FIRST_PROMPT.decode(), "the prompt screen stays under it")
    diagnostic = b"natspline: cannot open 'missing.dat': No such file or directory (run-time error 002)"
    restored_at = run.output.rfind(b"\x1b[2K\x1b[?25h")
    expect(0 <= restored_at < run.output.find(diagnostic),
           "the diagnostic line on standard error follows the restored screen")
    check_restored(run, "run-time error")
    run.close()


def test_run_time_error_on_a_small_terminal(workdir):
    # On 9 rows the second field (row 11) cannot be seen: the message follows the restored screen.
    run = Run(workdir, rows=9, columns=80)
    expect(run.read_until("Программа".encode()), "small terminal: title drawn")
    time.sleep(0.2)
    run.send(b"\r")
    time.sleep(0.2)
    run.send(b"missing.dat\r")
    time.sleep(0.2)
    run.send(b"out.txt\r")
    code = run.finish()
    expect(code == 2, f"small terminal: run-time error 2 (got {code})")
    after_restore = run.output[run.output.rfind(SHOW_CURSOR):]
    expect(re.search(rb"Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.\r+\n", after_restore)
           is not None, "the message repeated after the restore, where it can be read")
    check_restored(run, "run-time error on a small terminal")
    run.close()


def test_typed_controls_reach_the_screen_as_cells(workdir):
    """What is typed at a prompt is echoed as a field of the screen: a terminal's title sequence,
    BEL, Ctrl-A and C1 CSI (in UTF-8) typed into a name never reach the terminal as controls."""
    run = start_at_first_prompt(workdir)
    start = len(run.output)
    run.send(b"a\x1b]2;PWNED\x07b\x01\xc2\x9bc\r")
    expect(run.read_until(SECOND_FIELD_READY), "typed controls: the second field")
    run.send(b"out.txt\r")
    code = run.finish()
    expect(code == 65, f"typed controls: C1 CSI is no character of code page 866: 65 (got {code})")
    typed = run.output[start:]
    try:
        text = typed.decode("utf-8")
    except UnicodeDecodeError as error:
        text = ""
        expect(False, f"typed controls: the program wrote valid UTF-8 ({error})")
    escapes = set(re.findall(r"\x1b(.)", text))
    expect(escapes <= {"["}, f"typed controls: ESC only opens the screen's own CSI (saw {escapes})")
    controls = sorted({hex(ord(c)) for c in text
                       if (ord(c) < 32 and c not in "\x1b\r\n") or 0x7F <= ord(c) <= 0x9F})
    expect(not controls, f"typed controls: no other control written (saw {controls})")
    expect("\x1b[0;30;46ma" in text and "\x1b[0;30;46m2" in text,
           "typed controls: the characters around them echoed in the field, black on cyan")
    check_restored(run, "typed controls")
    run.close()


# Command-line runs that fail on a terminal: the run-time error line reaches the terminal (standard
# output) before the diagnostic on standard error, with and without the key wait of --plot.
COMMAND_LINE_FAILURES = [
    # (arguments, exit code)
    (["bad.dat", "out.txt"], 106),
    (["--plot", "bad.dat", "out.txt"], 106),
    (["--plot", "missing.dat", "out.txt"], 2),
    (["--plot", "nodes.dat", "no-such-folder/out.txt"], 3),
]


def test_command_line_failures(workdir):
    with open(os.path.join(workdir, "bad.dat"), "wb") as f:
        f.write(b"0 0\n1,5 1\n2 0\n")
    for arguments, wanted in COMMAND_LINE_FAILURES:
        name = " ".join(arguments)
        run = PtyRun([PROGRAM] + arguments, workdir, ENV)
        code = run.finish()
        expect(code == wanted, f"{name}: exit code {wanted} (got {code})")
        line = f"Runtime error {wanted:03d} at ".encode()
        at = run.output.find(line)
        expect(at >= 0, f"{name}: the run-time error line on the terminal (saw {run.output!r})")
        diagnostic = run.output.find(f"(run-time error {wanted:03d})".encode())
        expect(at < diagnostic, f"{name}: the line before the diagnostic on standard error")
        expect(run.modes_after == run.modes_before, name + ": terminal modes as before")
        run.close()


def test_stop_and_continue(workdir):
    run = start_at_first_prompt(workdir)
    run.process.send_signal(signal.SIGSTOP)
    time.sleep(0.1)
    termios.tcsetattr(run.slave, termios.TCSANOW, run.modes_before)  # as a shell does on a stop
    run.set_mark()
    run.process.send_signal(signal.SIGCONT)
    expect(run.read_until(CLEAR_SCREEN) and run.read_until(FIRST_FIELD_READY),
           "continued: the screen drawn again")
    during = termios.tcgetattr(run.slave)
    expect(is_raw(during), "continued: raw again")
    run.send(b"\x03")
    code = run.finish()
    expect(code == EXIT_BREAK, f"continued: Ctrl-C still ends with 255 (got {code})")
    check_restored(run, "stop and continue")
    run.close()


def test_small_terminal(workdir):
    run = start_at_first_prompt(workdir, rows=15, columns=60)
    places = [(int(r), int(c)) for r, c in re.findall(rb"\x1b\[(\d+);(\d+)H", run.output)]
    expect(places and all(r <= 15 and c <= 60 for r, c in places),
           "on a 60x15 terminal nothing is drawn beyond it")
    expect(run.output.count(b"\n") == 0, "no line feed scrolls the small terminal")
    run.send(b"nodes.dat\r")
    expect(run.read_until(SECOND_PROMPT[:30]), "the run goes on: second prompt, cut at the edge")
    run.send(b"small.txt\r")
    code = run.finish()
    expect(code == 1 and os.path.exists(os.path.join(workdir, "small.txt")),
           f"small terminal: the run ends as usual (got {code})")
    check_restored(run, "small terminal")
    run.close()


def test_resize(workdir):
    run = start_at_first_prompt(workdir, rows=20, columns=70)
    run.set_mark()
    # The new size: the kernel sends SIGWINCH to the program's process group.
    fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    expect(run.read_until(CLEAR_SCREEN), "resize: the screen is drawn again")
    expect(run.read_until(b"\x1b[25;1H"), "resize: now all 25 rows are drawn")
    run.send(b"\x1b")
    run.send(b"\x03")
    code = run.finish()
    expect(code == EXIT_BREAK, f"Escape adds nothing; Ctrl-C then ends with 255 (got {code})")
    run.close()


def test_report_on_the_terminal(workdir):
    """The dialogue's report to the standard output (an empty results name): on a terminal it is
    shown in UTF-8 with LF, as the command line's report there; through a pipe it keeps its own
    bytes (code page 866, CR LF). The exit codes are those of the run either way."""
    expected = pipe_run(workdir, "report.txt")  # the report's own bytes, from the named file
    title = e2e_harness.RESULTS_TITLE
    # Answers from an empty standard input (both names empty), the terminal only for the output.
    master, slave = os.openpty()
    try:
        done = subprocess.run([PROGRAM], cwd=workdir, stdin=subprocess.DEVNULL, stdout=slave,
                              stderr=subprocess.PIPE, env=ENV, timeout=20, start_new_session=True)
        os.close(slave)
        slave = None
        shown = b""
        while True:
            try:
                piece = os.read(master, 65536)
            except OSError:
                break
            if not piece:
                break
            shown += piece
    finally:
        os.close(master)
        if slave is not None:
            os.close(slave)
    expect(done.returncode == 0, f"< /dev/null: exit code 0 as before ({done.returncode})")
    text = shown.replace(b"\r\n", b"\n")  # the terminal's own output processing adds CR
    expect(text.startswith(title.encode() + b"\n") and title.encode("cp866") not in shown,
           "< /dev/null: the report shown on the terminal in UTF-8", [shown[:120]])
    # The dialogue on the terminal, the results name left empty: the report after the screens.
    run = start_at_first_prompt(workdir)
    run.send(b"nodes.dat\r")
    expect(run.read_until(SECOND_FIELD_READY), "second prompt")
    run.send(b"\r")
    code = run.finish()
    run.close()
    expect(code == EXIT_GRAPHICS_FAILURE, f"the dialogue: the plot's failure, exit 1 ({code})")
    lines = [line for line in expected.decode("cp866").split("\r\n") if line.strip()]
    expect(all(line.encode() in run.output for line in lines)
           and not any(line.encode("cp866") in run.output for line in lines if not line.isascii()),
           "the dialogue: the report on the terminal in UTF-8", [run.output[-400:]])
    # Through a pipe the bytes are the report's own.
    piped = run_piped(PROGRAM, workdir, answers("nodes.dat", ""), ENV, timeout=20)
    expect(piped.stdout.startswith(expected), "through a pipe: the report's own bytes",
           [piped.stdout[:120]])


def main():
    cases = Cases()
    with Workdir(prefix="spline-pty-", nodes=NODES) as work:
        workdir = str(work.path)
        for test in (test_whole_dialogue, test_ctrl_c_at_the_first_prompt, test_signals,
                     test_hang_up, test_run_time_error_over_the_prompt_screen,
                     test_run_time_error_on_a_small_terminal,
                     test_typed_controls_reach_the_screen_as_cells, test_command_line_failures,
                     test_stop_and_continue,
                     test_small_terminal, test_resize, test_report_on_the_terminal):
            cases.add(test.__name__, lambda test=test: test(workdir))
        return cases.run()


if __name__ == "__main__":
    sys.exit(main())
