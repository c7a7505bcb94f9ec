#!/usr/bin/env python3
"""End-to-end tests of the built spline program: each case runs it as a process of its own session,
with its three streams on pipes, in a fresh temporary directory, and checks the exit code, what it
wrote to standard output and standard error, and the bytes of the results file afterwards.

Usage: e2e_pipe.py PATH_TO_SPLINE [CASE_NAME_SUBSTRING]
"""

import os
import re
import resource
import signal
import stat
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import script_main  # noqa: E402
from e2e_harness import (  # noqa: E402
    COEFFICIENT_HEADING, EXIT_GRAPHICS_FAILURE, EXIT_NORMAL, EXIT_TOO_MANY_NODES,
    GRAPHICS_FAILURE_LINE, MIDPOINT_HEADING, RESULTS_TITLE as TITLE, RUN_TIMEOUT,
    RUN_TIME_ERROR_PATTERN, Cases, Failure, Skipped, answers, check, check_equal_bytes, fixture,
    fixture_lines, kill_group, lines_to_bytes, posix_only, run_piped, start_piped, syscall_of)
import e2e_harness  # noqa: E402

RUNTIME_ERROR = re.compile(rb"^" + RUN_TIME_ERROR_PATTERN + rb"\r\n$")
GRAPHICS_FAILURE = GRAPHICS_FAILURE_LINE.encode()
CYRILLIC = re.compile("[\u0400-\u04FF]")
NOBODY = 65534
PROGRAM = None  # set by main()


class Workdir(e2e_harness.Workdir):
    """A fresh directory for one run, open to every user: some cases run the program as another
    user."""

    def __init__(self):
        super().__init__(prefix="spline-e2e-", open_to_all=True)

    def run(self, stdin_bytes, preexec_fn=None):
        return run_piped(PROGRAM, self.path, stdin_bytes, preexec_fn=preexec_fn)


def as_unprivileged_user():
    """Permission bits bind only a user without override rights: root runs the program as nobody."""
    if os.geteuid() != 0:
        return None
    posix_only("another user: wine's prefix serves only its owner")
    for place in [PROGRAM] + [str(p) for p in Path(PROGRAM).parents]:
        if not os.stat(place).st_mode & stat.S_IXOTH:
            raise Skipped("%s is not open to other users, so the program cannot run as nobody" % place)

    def drop():
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
    return drop


def check_plot_stage(run):
    """A run that reached the plot: with no display the graphics device's message, exit code 1."""
    check(run.returncode == EXIT_GRAPHICS_FAILURE and GRAPHICS_FAILURE in run.stderr,
          "expected the graphics failure with exit 1: " + run.describe())


def check_plot_skipped(run):
    check(run.returncode == EXIT_NORMAL, "expected exit 0 (plot skipped): " + run.describe())
    check(CYRILLIC.search(run.stderr.decode("utf-8", "replace")) is not None,
          "expected a Russian message on stderr: " + run.describe())
    check(run.stdout == b"", "nothing expected on stdout: " + run.describe())


def check_runtime_error(run, code, stdout_before=b""):
    check(run.returncode == code, "expected exit %d: %s" % (code, run.describe()))
    check(run.stdout.startswith(stdout_before),
          "stdout should start with the report written before the error: " + run.describe())
    message = run.stdout[len(stdout_before):]
    match = RUNTIME_ERROR.fullmatch(message)
    check(match is not None, "malformed run-time error message %r" % message)
    check(match.group(1) == b"%03d" % code, "message names error %s, expected %03d"
          % (match.group(1).decode(), code))
    # Standard error: what a person reads about it, after the legacy line, the error named again.
    check(re.fullmatch(rb"natspline: [^\n]+ \(run-time error %03d\)\n(natspline: [^\n]+\n)?" % code,
                       run.stderr) is not None,
          "one diagnostic line (and at most one hint) on stderr: " + run.describe())


CASES = Cases()
case = CASES.case
table = CASES.table


ARC = b"0 0\r\n1 1\r\n2 0\r\n"

# --- Complete results files ------------------------------------------------------------------

# The inputs of the results files in tests/fixtures (tests/cross_compare.py runs them too).
RESULTS_FILE_TABLES = [
    ("two nodes, a straight line", b"0 0\r\n1 1\r\n", "line.txt", True),
    ("three nodes (0,0),(1,1),(2,0)", ARC, "arc.txt", True),
    ("n = 3 with a back substitution step", b"0 0\r\n1 1\r\n2 0\r\n4 2\r\n", "worked.txt", True),
    ("descending abscissae, the mirror image", b"2 0\r\n1 1\r\n0 0\r\n", "arc_descending.txt", True),
    ("negative abscissae on a falling line", b"-2 2\r\n-1 1\r\n0 0\r\n", "falling.txt", True),
    ("indices from 10 widen their rows",
     b"".join(b"%d %d\r\n" % (k, 2 * k + 1) for k in range(11)), "eleven.txt", True),
    ("one node: exponent form and -0.00",
     b"1329227995784915872903807060280344576 -0.004\r\n", "single.txt", False),
    ("no node at all", b"", "empty.txt", False),
]


@table("results file", RESULTS_FILE_TABLES)
def results_file_case(nodes, expected_name, plotted):
    with Workdir() as work:
        work.write("nodes.dat", nodes)
        run = work.run(answers("nodes.dat", "results.txt"))
        check_plot_stage(run) if plotted else check_plot_skipped(run)
        check(run.stdout == b"", "nothing expected on stdout: " + run.describe())
        check_equal_bytes(work.read("results.txt"), fixture(expected_name), "results file")
        check(work.read("nodes.dat") == nodes, "the input data file was changed")


@case("results file: an existing longer file is emptied first")
def existing_results_emptied():
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        work.write("results.txt", b"old line\r\n" * 1000)
        run = work.run(answers("nodes.dat", "results.txt"))
        check_plot_stage(run)
        check_equal_bytes(work.read("results.txt"), fixture("arc.txt"), "results file")


ONE_ZERO_NODE = lines_to_bytes([TITLE, "", "     X[0]=  0.00  F[0]=  0.00", "",
                                COEFFICIENT_HEADING, "", "", MIDPOINT_HEADING, ""])


@table("loader", [
    ("CR LF line ends", ARC, "arc.txt"),
    ("CR alone ends a line", b"0 0\r1 1\r2 0\r", "arc.txt"),
    ("last line without a line end", b"0 0\r\n1 1\r\n2 0", "arc.txt"),
    ("Ctrl-Z after the last line end", ARC + b"\x1a", "arc.txt"),
    ("nothing after Ctrl-Z is read", ARC + b"\x1a4 2\r\n5 5\r\n", "arc.txt"),
    ("Ctrl-Z right after the last number", b"0 0\r\n1 1\r\n2 0\x1a 7 7\r\n", "arc.txt"),
    ("empty lines between nodes", b"0 0\r\n\r\n\r\n1 1\r\n\r\n2 0\r\n", "arc.txt"),
    ("tabs and extra blanks", b"  0\t0 \r\n\t1   1\t\r\n2\t\t0\r\n", "arc.txt"),
    ("third and later numbers ignored", b"0 0 7\r\n1 1 junk 1,5\r\n2 0 x\r\n", "arc.txt"),
    ("a single number takes F from the next line", b"0\r\n0 9 9\r\n1 1\r\n2 0\r\n", "arc.txt"),
    ("literal forms . +0 1e0 1. +2 -0", b". +0\r\n1e0 1.\r\n+2 -0\r\n", "arc.txt"),
    ("more literal forms 0.0e+0 -.0 10e-1 .1E1", b"0.0e+0 -.0\r\n10e-1 .1E1\r\n20E-1 0\r\n",
     "arc.txt"),
    ("control characters separate numbers", b"0\x000\r\n1\x0b1\r\n2\x0c0\r\n", "arc.txt"),
    ("Ctrl-Z between X and F: F reads as 0", b"0 0\r\n1 1\r\n2\x1a5\r\n", "arc.txt"),
    ("1e-45 is too small for storage and reads as 0", b"0 1e-45\r\n1 1\r\n2 0\r\n", "arc.txt"),
    ("a token is cut after 64 characters", b"0" * 65 + b"\r\n1 1\r\n2 0\r\n", "arc.txt"),
    ("bare LF line ends as CR LF does", b"0 0\n1 1\n2 0\n", "arc.txt"),
    ("an empty line after the last node adds no node", b"0 0\r\n1 1\r\n2 0\r\n\r\n", "arc.txt"),
    ("a line of blanks after the last node adds no node", b"0 0\r\n1 1\r\n2 0\r\n \t \r\n",
     "arc.txt"),
    ("a file that starts with Ctrl-Z holds no node", b"\x1a0 0\r\n1 1\r\n", "empty.txt"),
])
def loader_case(nodes, expected):
    expected_bytes = fixture(expected) if isinstance(expected, str) else expected
    with Workdir() as work:
        work.write("nodes.dat", nodes)
        run = work.run(answers("nodes.dat", "results.txt"))
        check(run.returncode in (0, 1), "unexpected end: " + run.describe())
        # Two nodes or more (12 lines or more) reach the plot; fewer skip it.
        check_plot_stage(run) if expected_bytes.count(b"\r\n") >= 12 else check_plot_skipped(run)
        check_equal_bytes(work.read("results.txt"), expected_bytes, "results file")


# --- Standard streams ------------------------------------------------------------------------

@table("standard streams", [
    ("nodes from standard input", "", "results.txt", ARC),
    ("nodes from standard input end at Ctrl-Z", "", "results.txt", ARC + b"\x1a9 9\r\n"),
    ("report to standard output", "nodes.dat", "", b""),
    ("nodes from standard input, report to standard output", "", "", ARC),
])
def standard_streams_case(input_name, results_name, after):
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        run = work.run(answers(input_name, results_name, after))
        check_plot_stage(run)
        if results_name:
            check_equal_bytes(work.read(results_name), fixture("arc.txt"), "results file")
            check(run.stdout == b"", "nothing expected on stdout: " + run.describe())
        else:
            check_equal_bytes(run.stdout, fixture("arc.txt"), "standard output")
            check(work.names() == ["nodes.dat"], "no file expected besides the input: %s"
                  % work.names())


@case("standard streams: an error after rows written to standard output comes after them")
def error_after_report_on_stdout():
    with Workdir() as work:
        work.write("nodes.dat", b"0 0\r\n1 1\r\n1,5 2\r\n")
        run = work.run(answers("nodes.dat", ""))
        check_runtime_error(run, 106, stdout_before=fixture_lines("arc.txt", 4))


@case("names: only the first 79 characters reach the file system")
def long_names():
    input_name = "i" * 75 + ".dat"    # 79 characters
    results_name = "r" * 75 + ".txt"
    with Workdir() as work:
        work.write(input_name, ARC)
        run = work.run(answers(input_name + "-not-part-of-it", results_name + "ignored"))
        check_plot_stage(run)
        check(work.names() == sorted([input_name, results_name]),
              "files after the run: %s" % work.names())
        check_equal_bytes(work.read(results_name), fixture("arc.txt"), "results file")


@case("names: the 79th character is still used")
def name_cut_after_79th():
    with Workdir() as work:
        work.write("n" * 78 + "X", ARC)       # only the full 79-character name exists
        run = work.run(answers("n" * 78 + "X", "r" * 78 + "Yzz"))
        check_plot_stage(run)
        check_equal_bytes(work.read("r" * 78 + "Y"), fixture("arc.txt"), "results file")


@case("names: Cyrillic names typed in UTF-8, cut after 79 characters, not 79 bytes")
def cyrillic_names():
    input_name = "узлы" + "ж" * 75        # 79 characters, 158 bytes of UTF-8
    results_name = "итог" + "щ" * 75
    with Workdir() as work:
        work.write(input_name, ARC)
        run = work.run(answers(input_name + "лишнее", results_name + "лишнее"))
        check_plot_stage(run)
        check(work.names() == sorted([input_name, results_name]),
              "files after the run: %s" % work.names())
        check_equal_bytes(work.read(results_name), fixture("arc.txt"), "results file")


# --- Run-time errors of the files ------------------------------------------------------------

KEPT = b"an older results file\r\n"


@table("error 2", [
    ("missing input, existing results file keeps its content", True),
    ("missing input, no results file is created", False),
])
def missing_input(results_exists):
    with Workdir() as work:
        if results_exists:
            work.write("results.txt", KEPT)
        run = work.run(answers("absent.dat", "results.txt"))
        check_runtime_error(run, 2)
        if results_exists:
            check(work.read("results.txt") == KEPT, "the existing results file was changed")
        else:
            check(work.names() == [], "files after the run: %s" % work.names())


@table("error 3", [
    ("input in a missing directory", "nodir/nodes.dat", "results.txt"),
    ("input below a plain file", "nodes.dat/nodes.dat", "results.txt"),
    ("results in a missing directory", "nodes.dat", "nodir/results.txt"),
    ("results in a missing directory two levels down", "nodes.dat", "a/b/results.txt"),
])
def missing_directory(input_name, results_name):
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        run = work.run(answers(input_name, results_name))
        check_runtime_error(run, 3)
        check(work.names() == ["nodes.dat"], "files after the run: %s" % work.names())
        check(work.read("nodes.dat") == ARC, "the input data file was changed")


@case("error 5: read-only results file keeps its content", alone=True)
def read_only_results():
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        target = work.write("results.txt", KEPT)
        os.chmod(target, 0o444)
        run = work.run(answers("nodes.dat", "results.txt"), preexec_fn=as_unprivileged_user())
        check_runtime_error(run, 5)
        check(work.read("results.txt") == KEPT, "the read-only results file was changed")


@case("error 5: unreadable input data file", alone=True)
def unreadable_input():
    with Workdir() as work:
        os.chmod(work.write("nodes.dat", ARC), 0o000)
        run = work.run(answers("nodes.dat", "results.txt"), preexec_fn=as_unprivileged_user())
        check_runtime_error(run, 5)
        check(work.names() == ["nodes.dat"], "files after the run: %s" % work.names())


@table("error 5", [
    ("results name is a directory", "nodes.dat", "sub"),
    ("input name is a directory", "sub", "results.txt"),
])
def directory_as_file(input_name, results_name):
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        (work.path / "sub").mkdir()
        run = work.run(answers(input_name, results_name))
        check_runtime_error(run, 5)
        check(work.names() == ["nodes.dat", "sub"], "files after the run: %s" % work.names())
        check(os.listdir(work.path / "sub") == [], "the directory got an entry")


@table("error 5: results name is the input data file", [
    ("same name", "nodes.dat"),
    ("spelled with ./", "./nodes.dat"),
    ("through the parent directory", "../{dir}/nodes.dat"),
    ("a hard link", "hard.dat"),
    ("a symbolic link", "soft.dat"),
])
def results_is_input(results_name):
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        os.link(work.path / "nodes.dat", work.path / "hard.dat")
        os.symlink("nodes.dat", work.path / "soft.dat")
        run = work.run(answers("nodes.dat", results_name.format(dir=work.path.name)))
        check_runtime_error(run, 5)
        check(work.read("nodes.dat") == ARC, "the input data file was changed")


@case("error 101: results to /dev/full through a symbolic link")
def disk_full():
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        os.symlink("/dev/full", work.path / "results.txt")
        run = work.run(answers("nodes.dat", "results.txt"))
        check_runtime_error(run, 101)
        check(os.path.islink(work.path / "results.txt"), "the link was replaced")
        check(work.read("nodes.dat") == ARC, "the input data file was changed")


@case("error 4: no file descriptor left to create the results file", alone=True)
def too_many_open_files():
    def four_descriptors():
        # 0, 1 and 2 are the pipes; the input data file takes the last one.
        resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))
    posix_only("ulimit -n: a limit of descriptors does not bind a Windows program's handles")
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        run = work.run(answers("nodes.dat", "results.txt"), preexec_fn=four_descriptors)
        check_runtime_error(run, 4)
        check(work.names() == ["nodes.dat"], "files after the run: %s" % work.names())


# --- Run-time errors of the data -------------------------------------------------------------

@table("error 106", [(token.decode("ascii", "backslashreplace") + where, token, where) for token in [
    b"1,5", b"1.5.3", b"1e", b"1e+", b"e5", b"+", b"-", b"--1", b"1-2", b"1e5000", b"0e5000", b"1e-5000",
    b"1e4998",
    b"0x10", b"abc", b"1.5e2.0", b"1\xa05"] for where in (" as X", " as F")])
def invalid_number(token, where):
    node = token + b" 0\r\n" if where == " as X" else b"2 " + token + b"\r\n"
    with Workdir() as work:
        work.write("nodes.dat", b"0 0\r\n1 1\r\n" + node + b"3 3\r\n")
        run = work.run(answers("nodes.dat", "results.txt"))
        check_runtime_error(run, 106)
        # The title and the two good nodes; the bad node is not echoed.
        check_equal_bytes(work.read("results.txt"), fixture_lines("arc.txt", 4), "results file")


@table("error 205", [
    ("2e40 as X", b"2e40 0\r\n"),
    ("-2e40 as F", b"2 -2e40\r\n"),
    ("just below 2^127, rounded up to it", b"1.70141183460469e38 0\r\n"),
])
def too_large(node):
    with Workdir() as work:
        work.write("nodes.dat", b"0 0\r\n1 1\r\n" + node)
        run = work.run(answers("nodes.dat", "results.txt"))
        check_runtime_error(run, 205)
        check_equal_bytes(work.read("results.txt"), fixture_lines("arc.txt", 4), "results file")


@case("error 205 is not raised for the largest magnitude that stays below 2^127")
def largest_storable():
    with Workdir() as work:
        work.write("nodes.dat", b"1.7014118346e38 0\r\n")
        run = work.run(answers("nodes.dat", "results.txt"))
        check_plot_skipped(run)
        row = work.read("results.txt").split(b"\r\n")[2]
        check(row.startswith(b"     X[0]= 1.7014118") and b"E+0038  F[0]=  0.00" in row,
              "node row %r" % row)


@case("error 205 from the natspline: a slope too large for storage, no coefficient row")
def slope_overflow():
    with Workdir() as work:
        # h = 2^-10 and F[1] = 2^120: the slope 2^130 overflows when b is stored.
        work.write("nodes.dat", b"0 0\r\n0.0009765625 1329227995784915872903807060280344576\r\n")
        run = work.run(answers("nodes.dat", "results.txt"))
        check_runtime_error(run, 205)
        check_equal_bytes(work.read("results.txt"), lines_to_bytes([
            TITLE, "", "     X[0]=  0.00  F[0]=  0.00",
            "     X[1]=  0.00  F[1]= 1.32922799578491587E+0036", "", COEFFICIENT_HEADING, ""]),
            "results file")


def node_section(nodes):
    rows = ["     X[%d]=%6.2f  F[%d]=%6.2f" % (k, x, k, f) for k, (x, f) in enumerate(nodes)]
    return lines_to_bytes([TITLE, ""] + rows + ["", COEFFICIENT_HEADING, ""])


@table("division by zero", [
    ("equal neighbouring abscissae", [(0, 0), (0, 1), (1, 1)], 200),
    ("equal neighbouring abscissae with equal values", [(0, 0), (0, 0), (1, 1)], 207),
    ("equal abscissae at the right end", [(0, 0), (1, 1), (1, 2)], 200),
    ("two nodes with equal abscissae", [(1, 2), (1, 5)], 207),
    ("zero pivot from abscissae going back", [(0, 0), (1, 1), (0, 0)], 200),
    ("three equal abscissae", [(0, 0), (0, 0), (0, 0)], 207),
])
def division_by_zero(nodes, code):
    data = b"".join(b"%d %d\r\n" % node for node in nodes)
    with Workdir() as work:
        work.write("nodes.dat", data)
        run = work.run(answers("nodes.dat", "results.txt"))
        check_runtime_error(run, code)
        # The node section and the coefficient heading, no coefficient row.
        check_equal_bytes(work.read("results.txt"), node_section(nodes), "results file")


# --- Capacity --------------------------------------------------------------------------------

def straight_nodes(count):
    return b"".join(b"%d %d\r\n" % (k, k) for k in range(count))


@case("capacity: 101 nodes are a complete run")
def full_table():
    with Workdir() as work:
        work.write("nodes.dat", straight_nodes(101))
        run = work.run(answers("nodes.dat", "results.txt"))
        check_plot_stage(run)
        lines = work.read("results.txt").split(b"\r\n")
        check(len(lines) == 3 * 100 + 9 + 1, "%d lines" % (len(lines) - 1))
        check(lines[102] == b"     X[100]=100.00  F[100]=100.00", "last node row %r" % lines[102])
        check(lines[-2] == " При x =  99.50 значение функции =  99.500 значение производной = 1.000"
              .encode("cp866"), "last midpoint row %r" % lines[-2])


@case("capacity: a 102nd node ends the run, the 101 rows stay")
def too_many_nodes():
    with Workdir() as work:
        work.write("nodes.dat", straight_nodes(102))
        run = work.run(answers("nodes.dat", "results.txt"))
        check(run.returncode == EXIT_TOO_MANY_NODES, "expected exit 8: " + run.describe())
        check(CYRILLIC.search(run.stderr.decode("utf-8", "replace")) is not None,
              "expected a Russian message on stderr: " + run.describe())
        check(run.stdout == b"", "nothing expected on stdout: " + run.describe())
        rows = ["     X[%d]=%6.2f  F[%d]=%6.2f" % (k, k, k, k) for k in range(101)]
        check_equal_bytes(work.read("results.txt"), lines_to_bytes([TITLE, ""] + rows),
                           "results file")


# --- Signals ---------------------------------------------------------------------------------

def waits_on_standard_input(pid):
    """True while the process is blocked in read(0, ...)."""
    return syscall_of(pid) == (0, 0)


def signal_while_waiting(work, stdin_bytes, signal_number):
    """Starts the program, feeds it stdin_bytes with the pipe kept open, waits until it blocks
    reading standard input for more, sends the signal and returns (exit code, stdout, stderr)."""
    posix_only("a signal sent to the process, its wait seen in /proc")
    process = start_piped(PROGRAM, work.path)
    try:
        process.stdin.write(stdin_bytes)
        process.stdin.flush()
        deadline = time.monotonic() + RUN_TIMEOUT
        while not waits_on_standard_input(process.pid):
            check(process.poll() is None, "the program ended before the signal")
            check(time.monotonic() < deadline, "the program never waited for more input")
            time.sleep(0.01)
        process.send_signal(signal_number)
        try:
            returncode = process.wait(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("the program hung after the signal")
        return returncode, process.stdout.read(), process.stderr.read()
    finally:
        kill_group(process)
        process.stdin.close()
        process.stdout.close()
        process.stderr.close()


@table("signal at the results name prompt", [
    ("SIGTERM ends the run with 143", signal.SIGTERM, 143),
    ("SIGHUP ends the run with 129", signal.SIGHUP, 129),
    ("SIGINT is Ctrl-Break: 255", signal.SIGINT, 255),
])
def signal_at_prompt(signal_number, code):
    with Workdir() as work:
        work.write("nodes.dat", ARC)
        returncode, stdout, stderr = signal_while_waiting(work, b"\nnodes.dat\n", signal_number)
        check(returncode == code and stdout == b"",
              "exit %s, stdout %r, stderr %r" % (returncode, stdout, stderr))
        check(work.names() == ["nodes.dat"], "files after the run: %s" % work.names())


@case("signal: SIGTERM while nodes come from standard input keeps the rows read so far")
def terminated_while_loading():
    with Workdir() as work:
        returncode, stdout, stderr = signal_while_waiting(
            work, answers("", "results.txt", b"0 0\r\n1 1\r\n"), signal.SIGTERM)
        check(returncode == 143 and stdout == b"",
              "exit %s, stdout %r, stderr %r" % (returncode, stdout, stderr))
        check_equal_bytes(work.read("results.txt"), fixture_lines("arc.txt", 4), "results file")


if __name__ == "__main__":
    sys.exit(script_main(__doc__, CASES, globals()))
