#!/usr/bin/env python3
"""End-to-end tests of the command line of the built spline program: the options and the usage
errors, the report through the dialogue and through the command line, the loading of the data,
--utf8, the pictures of --svg and --png, --eval, pictures that would replace data, the names
typed in the dialogue, and --plot without a display.

Each case runs the program in a session of its own, its three streams on pipes (or on files of
its temporary folder), with no display, in a fresh temporary folder, and checks the exit code,
the bytes of standard output and standard error, and every file of the folder afterwards.

Usage: e2e_command_line.py PROGRAM [CASE_NAME_SUBSTRING]
"""
import math
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import _argv as harness_argv  # noqa: E402  (the emulator prefix, if any)
from e2e_harness import script_main  # noqa: E402
from e2e_harness import (  # noqa: E402
    COEFFICIENT_HEADING, RUNTIME_ACCESS_DENIED, RUNTIME_FILE_NOT_FOUND, RUNTIME_INVALID_NUMERIC_FORMAT,
    RUNTIME_PATH_NOT_FOUND, EXIT_DATA_REFUSED, EXIT_GRAPHICS_FAILURE, EXIT_NORMAL,
    EXIT_PICTURE_REFUSED, EXIT_TOO_MANY_NODES, EXIT_USAGE, GRAPHICS_FAILURE_LINE, MAX_NODES,
    MIDPOINT_HEADING, NO_PLOT_LINE, PLACE_CREATE_RESULTS, PLACE_OPEN_INPUT, PLACE_READ_NODE, RESULTS_TITLE,
    RUN_TIMEOUT, TOO_MANY_NODES_LINE, Cases, Completed, Failure, Skipped, Workdir, answers,
    check, check_equal_bytes, communicate, emulated_processor, emulated_web, emulated_windows,
    environment, expect, fixture, image_size, kill_group, lines_to_bytes, posix_only, run_piped)
import e2e_pipe  # noqa: E402  (its tables of results files and of the loader; its main() stays)

PROGRAM = None  # set by main()

CASES = Cases()
case = CASES.case
table = CASES.table

ARC = b"0 0\r\n1 1\r\n2 0\r\n"
WORKED = b"0 0\r\n1 1\r\n2 0\r\n4 2\r\n"
ELEVEN = b"".join(b"%d %d\r\n" % (k, 2 * k + 1) for k in range(11))
ONE_NODE = b"5 5\r\n"
KEPT = b"an older results file\r\n"
POINTS = b"0.5\n1.5\n"

USAGE = (b"usage: natspline [--plot] [--plot-in=WHERE] [--png FILE] [--svg FILE] [--utf8 | --cp866] [--eval FILE] "
         b"INPUT [RESULTS]")
OPTIONS = (b"--plot", b"--plot-in=WHERE", b"--png FILE", b"--svg FILE", b"--utf8", b"--eval FILE", b"--help",
           b"--version")
NAME_REFUSED = (b"natspline: a typed file name holds a character that code page 866 lacks; "
                b"nothing was opened\n")
NO_PLOT = b"natspline: fewer than two nodes: no plot is drawn\n"
DECIMAL_COMMA = (b": the decimal mark is a point (printf, awk and seq write commas in a Russian "
                 b"locale; run them with LC_NUMERIC=C)")
NO_PICTURE = (b"natspline: a picture is drawn only on two nodes or more; the input data holds %d: "
              b"no picture was written\n")
GRAPHICS_FAILURE = GRAPHICS_FAILURE_LINE.encode() + b"\n"

# The 16 colours of the graphics screen, and those of the plot.
PALETTE = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500",
           "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff",
           "#ffff55", "#ffffff"}
WHITE, LIGHT_CYAN, MAGENTA, LIGHT_GREY = "#ffffff", "#55ffff", "#aa00aa", "#aaaaaa"
AXIS_ROW = 140
SVG = "{http://www.w3.org/2000/svg}"


def usage_error(problem):
    return b"natspline: " + problem.encode() + b"; " + USAGE + b" (natspline --help says more)\n"


def runtime_error(code, place):
    return b"Runtime error %03d at %04X:%04X.\r\n" % (code, place >> 16, place & 0xFFFF)


def one_node_report(x, f):
    return lines_to_bytes([RESULTS_TITLE, "", "     X[0]=%6.2f  F[0]=%6.2f" % (x, f), "",
                           COEFFICIENT_HEADING, "", "", MIDPOINT_HEADING, ""])


class Matches:
    """An expected text given by a test instead of its bytes."""

    def __init__(self, what, test):
        self.what, self.test = what, test

    def __repr__(self):
        return "<%s>" % self.what


def shown(expected):
    """An expected text as a message names it: short bytes as they are, else their length."""
    if isinstance(expected, Matches) or len(expected) <= 300:
        return repr(expected)
    return "the expected %d bytes" % len(expected)


def agrees(actual, expected):
    return expected.test(actual) if isinstance(expected, Matches) else actual == expected


HELP = Matches("the usage text", lambda out: out.startswith(USAGE + b"\n") and out.endswith(b"\n")
               and all(option in out for option in OPTIONS))
PNG_PICTURE = Matches("a PNG picture", lambda data: data.startswith(b"\x89PNG\r\n\x1a\n"))
SVG_PICTURE = Matches("an SVG picture", lambda data: data.startswith(b"<?xml"))


# --- Folders and runs ------------------------------------------------------------------------

def folder(**files):
    """A fresh folder with nodes.dat (the arc), points.txt (two abscissae), one.dat (one node),
    -arc.dat (the arc under a name that starts with a dash), an empty folder sub, and `files`
    (name: bytes)."""
    work = Workdir(prefix="spline-cli-")
    work.write("nodes.dat", ARC)
    work.write("points.txt", POINTS)
    work.write("one.dat", ONE_NODE)
    work.write("-arc.dat", ARC)
    (work.path / "sub").mkdir()
    for name, data in files.items():
        work.write(name, data)
    return work


def snapshot(work):
    """Every entry under the folder: the bytes of a file, the target of a link, None for a
    folder."""
    entries = {}
    for root, dirs, files in os.walk(work.path):
        for name in dirs + files:
            path = Path(root) / name
            key = str(path.relative_to(work.path))
            if path.is_symlink():
                entries[key] = ("link", os.readlink(path))
            elif path.is_dir():
                entries[key] = None
            else:
                entries[key] = path.read_bytes()
    return entries


def expect_folder(work, before, created, what=""):
    """The entries of before unchanged, and besides them exactly those of created (name: bytes or
    Matches)."""
    after = snapshot(work)
    changed = [name for name in before if after.get(name, "gone") != before[name]]
    expect(not changed, what + "the files there before are unchanged", changed)
    new = sorted(set(after) - set(before))
    expect(new == sorted(created), what + "the files created are %s" % sorted(created),
           ["created: %s" % new])
    for name, wanted in created.items():
        if name in after:
            expect(agrees(after[name], wanted), what + "%s holds %s" % (name, shown(wanted)),
                   [repr(after[name][:200])])


# The system's reason for a failed file ("': No such file or directory (run-time error 002)") or
# picture ("cannot write the picture 'x/p.png': Not a directory"): the one part of standard error
# that the Windows program may word otherwise (Windows says "path not found" below a plain file).
SYSTEM_REASON = re.compile(rb"': [^'\n]+? \(run-time error")
PICTURE_REASON = re.compile(rb"(cannot write the picture '[^'\n]*'): [^\n]+\n")


def without_reasons(text):
    text = SYSTEM_REASON.sub(b"': <reason> (run-time error", text)
    return PICTURE_REASON.sub(rb"\1: <reason>\n", text)


def run(work, *arguments, stdin=b"", env=None):
    return run_piped([PROGRAM] + list(arguments), work.path, stdin, env=env)


def run_with_files(work, arguments, stdin_name=None, stdout_name=None):
    """A run in a session of its own whose standard input is read from a file of the folder, or
    whose standard output is written to one; the other streams on pipes."""
    stdin = open(work.file(stdin_name), "rb") if stdin_name else subprocess.DEVNULL
    stdout = open(work.file(stdout_name), "wb") if stdout_name else subprocess.PIPE
    try:
        process = subprocess.Popen(harness_argv([PROGRAM] + arguments), cwd=work.path, stdin=stdin,
                                   stdout=stdout, stderr=subprocess.PIPE, env=environment(),
                                   start_new_session=True)
        try:
            output, errors = communicate(process, timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            kill_group(process)
            process.stderr.close()
            raise Failure("the program did not end within %d s" % RUN_TIMEOUT)
        done = Completed(process.returncode, output or b"", errors)
    finally:
        for stream in (stdin, stdout):
            if hasattr(stream, "close"):
                stream.close()
    return done


def expect_run(done, code, stdout, stderr, what=""):
    expect(done.returncode == code, what + "exit %d" % code, [done.describe()])
    expect(agrees(done.stdout, stdout), what + "standard output %s" % shown(stdout),
           ["got %r" % done.stdout[:300]])
    actual_stderr = done.stderr
    if emulated_windows() and not isinstance(stderr, Matches):
        actual_stderr, stderr = without_reasons(actual_stderr), without_reasons(stderr)
    expect(agrees(actual_stderr, stderr), what + "standard error %s" % shown(stderr),
           ["got %r" % done.stderr[:300]])


# === 1. Command lines ==========================================================================

ARC_REPORT = fixture("arc.txt")
# The same report as the standard output gets it by default: UTF-8 with LF.
ARC_REPORT_UTF8 = ARC_REPORT.decode("cp866").replace("\r\n", "\n").encode("utf-8")

# label, arguments, standard input, exit code, standard output, standard error, files created.
# Usage errors: two rows for the process (exit 64, one line, nothing created); the parser's table
# of them is the unit test's.
COMMAND_LINES = [
    ("--help: the usage on standard output", ["--help"], b"", EXIT_NORMAL, HELP, b"", {}),
    ("--help with operands runs nothing", ["--help", "nodes.dat", "r.txt"], b"", EXIT_NORMAL,
     HELP, b"", {}),
    ("--version", ["--version"], b"", EXIT_NORMAL, b"natspline 1.1.0\n", b"", {}),
    ("--version with operands runs nothing", ["nodes.dat", "r.txt", "--version"], b"",
     EXIT_NORMAL, b"natspline 1.1.0\n", b"", {}),
    ("an unknown option", ["--bogus", "nodes.dat", "r.txt"], b"", EXIT_USAGE, b"",
     usage_error("unknown option '--bogus'"), {}),
    ("--eval - with INPUT -", ["--eval", "-", "-", "r.txt"], ARC, EXIT_USAGE, b"",
     usage_error("'--eval -' and INPUT '-' cannot both read the standard input"), {}),
    ("INPUT missing", ["absent.dat", "r.txt"], b"", RUNTIME_FILE_NOT_FOUND,
     runtime_error(2, PLACE_OPEN_INPUT),
     b"natspline: cannot open 'absent.dat': No such file or directory (run-time error 002)\n", {}),
    ("INPUT missing, the report for standard output", ["absent.dat"], b"", RUNTIME_FILE_NOT_FOUND,
     runtime_error(2, PLACE_OPEN_INPUT),
     b"natspline: cannot open 'absent.dat': No such file or directory (run-time error 002)\n", {}),
    ("INPUT a folder", ["sub", "r.txt"], b"", RUNTIME_ACCESS_DENIED,
     runtime_error(5, PLACE_OPEN_INPUT),
     b"natspline: cannot open 'sub': Is a directory (run-time error 005)\n", {}),
    ("RESULTS in a missing folder", ["nodes.dat", "nodir/r.txt"], b"", RUNTIME_PATH_NOT_FOUND,
     runtime_error(3, PLACE_CREATE_RESULTS),
     b"natspline: cannot create 'nodir/r.txt': No such file or directory (run-time error 003)\n", {}),
    ("RESULTS an existing folder", ["nodes.dat", "sub"], b"", RUNTIME_ACCESS_DENIED,
     runtime_error(5, PLACE_CREATE_RESULTS),
     b"natspline: cannot create 'sub': Is a directory (run-time error 005)\n", {}),
    ("INPUT - reads the nodes from standard input", ["-", "r.txt"], ARC, EXIT_NORMAL, b"", b"",
     {"r.txt": ARC_REPORT}),
    ("RESULTS - writes the report to standard output in UTF-8", ["nodes.dat", "-"], b"",
     EXIT_NORMAL, ARC_REPORT_UTF8, b"", {}),
    ("no RESULTS writes the report to standard output", ["nodes.dat"], b"", EXIT_NORMAL,
     ARC_REPORT_UTF8, b"", {}),
    ("--cp866: the standard output gets the results file's bytes", ["--cp866", "nodes.dat"], b"",
     EXIT_NORMAL, ARC_REPORT, b"", {}),
    ("--cp866 with a named RESULTS changes nothing", ["--cp866", "nodes.dat", "r.txt"], b"",
     EXIT_NORMAL, b"", b"", {"r.txt": ARC_REPORT}),
    ("INPUT - and RESULTS -", ["-", "-"], ARC, EXIT_NORMAL, ARC_REPORT_UTF8, b"", {}),
    ("-h is --help", ["-h"], b"", EXIT_NORMAL, HELP, b"", {}),
    ("-V is --version", ["-V", "nodes.dat"], b"", EXIT_NORMAL, b"natspline 1.1.0\n", b"", {}),
    ("-- ends the options", ["--", "-arc.dat", "r.txt"], b"", EXIT_NORMAL, b"", b"",
     {"r.txt": ARC_REPORT}),
    ("options after the operands", ["nodes.dat", "r.txt", "--png", "p.png"], b"", EXIT_NORMAL,
     b"", b"", {"r.txt": ARC_REPORT, "p.png": PNG_PICTURE}),
    ("--png=FILE", ["--png=p.png", "nodes.dat", "r.txt"], b"", EXIT_NORMAL, b"", b"",
     {"r.txt": ARC_REPORT, "p.png": PNG_PICTURE}),
    ("--svg FILE and --png FILE together", ["--svg", "p.svg", "--png", "p.png", "nodes.dat",
                                            "r.txt"], b"", EXIT_NORMAL, b"", b"",
     {"r.txt": ARC_REPORT, "p.png": PNG_PICTURE, "p.svg": SVG_PICTURE}),
    ("--svg=FILE with the report on standard output", ["--svg=p.svg", "nodes.dat"], b"",
     EXIT_NORMAL, ARC_REPORT_UTF8, b"", {"p.svg": SVG_PICTURE}),
    ("a picture of one node: refused, the report complete", ["--png", "p.png", "one.dat",
                                                              "r.txt"], b"",
     EXIT_DATA_REFUSED, b"", NO_PICTURE % 1, {"r.txt": one_node_report(5, 5)}),
    ("an SVG picture of one node with --plot: refused, the report complete",
     ["--plot", "--svg", "p.svg", "one.dat", "r.txt"], b"", EXIT_DATA_REFUSED, b"",
     NO_PICTURE % 1, {"r.txt": one_node_report(5, 5)}),
    ("a picture of no node on standard input: refused, the report complete",
     ["--svg", "p.svg", "-", "r.txt"], b"", EXIT_DATA_REFUSED, b"", NO_PICTURE % 0,
     {"r.txt": fixture("empty.txt")}),
]


@table("command line", COMMAND_LINES)
def command_line(arguments, stdin, code, stdout, stderr, created):
    with folder() as work:
        before = snapshot(work)
        done = run(work, *arguments, stdin=stdin)
        expect_run(done, code, stdout, stderr)
        expect_folder(work, before, created)


@case("command line: a bad SPLINE_PLOT_IN is a warning on every system, the run as with auto")
def bad_plot_in():
    for value in ("bogus", "Window"):
        with folder() as work:
            before = snapshot(work)
            done = run(work, "nodes.dat", "r.txt", env=environment(SPLINE_PLOT_IN=value))
            expect_run(done, EXIT_NORMAL, b"",
                       b"natspline: warning: SPLINE_PLOT_IN='%s' is none of auto, window, "
                       b"terminal: auto\n" % value.encode(), "SPLINE_PLOT_IN=%s: " % value)
            expect_folder(work, before, {"r.txt": ARC_REPORT})


@case("command line: a read-only RESULTS file (as a user without override rights)")
def read_only_results():
    if os.geteuid() == 0:
        raise Skipped("root overrides permission bits (RESULTS naming a folder stands for it)")
    with folder(**{"r.txt": KEPT}) as work:
        os.chmod(work.file("r.txt"), 0o444)
        before = snapshot(work)
        done = run(work, "nodes.dat", "r.txt")
        expect_run(done, RUNTIME_ACCESS_DENIED, runtime_error(5, PLACE_CREATE_RESULTS),
                   b"natspline: cannot create 'r.txt': Permission denied (run-time error 005)\n")
        expect_folder(work, before, {})


CYRILLIC_INPUT = "узлы.dat"
CYRILLIC_FOLDER = "папка"


@table("Cyrillic names on the command line", [
    # label, arguments, exit code, standard output, standard error, files created
    ("INPUT and RESULTS", [CYRILLIC_INPUT, "результаты.txt"], EXIT_NORMAL, b"", b"",
     {"результаты.txt": ARC_REPORT}),
    ("RESULTS in a folder of a Cyrillic name", [CYRILLIC_INPUT, CYRILLIC_FOLDER + "/итоги.txt"],
     EXIT_NORMAL, b"", b"", {CYRILLIC_FOLDER + "/итоги.txt": ARC_REPORT}),
    ("the picture of --svg", ["--svg", "график.svg", CYRILLIC_INPUT, "р.txt"], EXIT_NORMAL, b"",
     b"", {"р.txt": ARC_REPORT, "график.svg": SVG_PICTURE}),
    ("the points of --eval", ["--eval", "точки.txt", CYRILLIC_INPUT], EXIT_NORMAL,
     b"0.5 0.6875 1.125\n1.5 0.6875 -1.125\n", b"", {}),
    ("a missing INPUT, named in the messages", ["нет.dat", "r.txt"], RUNTIME_FILE_NOT_FOUND,
     runtime_error(2, PLACE_OPEN_INPUT),
     "natspline: cannot open 'нет.dat': No such file or directory (run-time error 002)\n".encode(),
     {}),
    ("RESULTS naming the input through its folder", [CYRILLIC_FOLDER + "/" + CYRILLIC_INPUT,
                                                     CYRILLIC_FOLDER + "/../" + CYRILLIC_FOLDER
                                                     + "/" + CYRILLIC_INPUT],
     RUNTIME_ACCESS_DENIED, runtime_error(5, PLACE_CREATE_RESULTS),
     ("natspline: '%s/../%s/%s' is the input data file itself: it is not emptied (run-time error "
      "005)\n" % (CYRILLIC_FOLDER, CYRILLIC_FOLDER, CYRILLIC_INPUT)).encode(), {}),
])
def cyrillic_names(arguments, code, stdout, stderr, created):
    """The names reach the files as typed: the Windows program gets them from its command line in
    UTF-16 and opens them by their UTF-16 names."""
    with folder(**{CYRILLIC_INPUT: ARC, "точки.txt": POINTS}) as work:
        (work.path / CYRILLIC_FOLDER).mkdir()
        work.write(CYRILLIC_FOLDER + "/" + CYRILLIC_INPUT, ARC)
        before = snapshot(work)
        done = run(work, *arguments)
        expect_run(done, code, stdout, stderr)
        expect_folder(work, before, created)


# Names and tokens from outside, as the messages show them: control characters (C0, DEL, C1 raw
# and in UTF-8) and bytes that are no valid UTF-8 as \xNN, so that none acts on the terminal and
# none starts a line of its own; valid UTF-8 (Cyrillic) as it is.
TITLE_SEQUENCE = "x\x1b]2;PWNED\x07"  # sets a terminal's title
FORGED_LINE = "x\nnatspline: all went well"
C1_TOKEN_NODES = b"0 0\r\n\xc2\x9b1 1\r\n"  # C1 CSI (U+009B) in UTF-8 before the second x


def not_found(verb, shown_name, code=RUNTIME_FILE_NOT_FOUND, place=PLACE_OPEN_INPUT):
    return (runtime_error(code, place),
            ("natspline: cannot %s '%s': No such file or directory (run-time error %03d)\n"
             % (verb, shown_name, code)).encode())


@table("names and tokens in messages are escaped", [
    # label, arguments, extra files, POSIX only, exit code, standard output, standard error,
    # files created
    ("INPUT with a title sequence", [TITLE_SEQUENCE, "r.txt"], {}, False, RUNTIME_FILE_NOT_FOUND,
     *not_found("open", "x\\x1b]2;PWNED\\x07"), {}),
    ("INPUT with a line end forges no line", [FORGED_LINE, "r.txt"], {}, False,
     RUNTIME_FILE_NOT_FOUND, *not_found("open", "x\\x0anatspline: all went well"), {}),
    ("INPUT Cyrillic with ESC and DEL", ["узлы\x1b\x7f.dat"], {}, False,
     RUNTIME_FILE_NOT_FOUND, *not_found("open", "узлы\\x1b\\x7f.dat"), {}),
    ("RESULTS with a raw C1 byte and the invalid byte FF", ["nodes.dat", os.fsdecode(
        b"nodir/\x9b\xff.txt")], {}, True, RUNTIME_PATH_NOT_FOUND,
     *not_found("create", "nodir/\\x9b\\xff.txt", RUNTIME_PATH_NOT_FOUND, PLACE_CREATE_RESULTS),
     {}),
    ("the points of --eval with C1 CSI in UTF-8", ["--eval", "p\u009b.txt", "nodes.dat"], {},
     False, RUNTIME_FILE_NOT_FOUND, *not_found("open", "p\\xc2\\x9b.txt"), {}),
    ("a data token with C1 CSI in UTF-8", ["c1.dat", "r.txt"], {"c1.dat": C1_TOKEN_NODES}, False,
     RUNTIME_INVALID_NUMERIC_FORMAT, runtime_error(106, PLACE_READ_NODE),
     b"natspline: c1.dat:2:1: '\\xc2\\x9b1' is not a number (run-time error 106)\n",
     {"r.txt": lines_to_bytes([RESULTS_TITLE, "", "     X[0]=  0.00  F[0]=  0.00"])}),
    ("a picture with C1 CSI in UTF-8 and BEL", ["--png", "nodir/\u009b\x07.png", "nodes.dat",
                                                 "r.txt"], {}, False, EXIT_PICTURE_REFUSED, b"",
     b"natspline: cannot write the picture 'nodir/\\xc2\\x9b\\x07.png': No such file or "
     b"directory\n", {"r.txt": ARC_REPORT}),
    ("an unknown option with a screen-clearing sequence", ["--x\x1b[2J", "nodes.dat"], {}, False,
     EXIT_USAGE, b"", usage_error("unknown option '--x\\x1b[2J'"), {}),
    ("one operand too many, with a line end", ["nodes.dat", "r.txt", FORGED_LINE], {}, False,
     EXIT_USAGE, b"", usage_error("one operand too many: 'x\\x0anatspline: all went well'"), {}),
    ("--plot-in with C1 CSI in UTF-8", ["--plot-in=\u009b2J", "nodes.dat"], {}, False,
     EXIT_USAGE, b"", usage_error("option '--plot-in' takes auto, window or terminal, not "
                                  "'\\xc2\\x9b2J'"), {}),
])
def names_escaped(arguments, files, posix, code, stdout, stderr, created):
    if posix:
        posix_only("a name that Windows does not take: bytes that are no UTF-8")
        if emulated_web():
            raise Skipped("node's file system takes names as Unicode strings: bytes that are no "
                          "UTF-8 reach it as U+FFFD, so the name in the message is another")
    if emulated_windows() and code == RUNTIME_FILE_NOT_FOUND and any(
            ord(c) < 32 for c in "".join(arguments)):
        # Windows takes no name with a C0 control in it: an invalid name, "path not found".
        code, stdout = RUNTIME_PATH_NOT_FOUND, runtime_error(3, PLACE_OPEN_INPUT)
        stderr = stderr.replace(b"(run-time error 002)", b"(run-time error 003)")
    with folder(**files) as work:
        before = snapshot(work)
        done = run(work, *arguments)
        expect_run(done, code, stdout, stderr)
        expect_folder(work, before, created)


# === 2. The results files through the dialogue and through the command line ===================

def pipe_rows(function):
    """The rows of a table of e2e_pipe.py: (label, arguments...) of each case the table made."""
    rows = []
    for name, runner, _ in e2e_pipe.CASES.cases:
        defaults = runner.__defaults__ or ()
        if len(defaults) == 2 and defaults[0] is function:
            rows.append((name.split(": ", 1)[1],) + tuple(defaults[1]))
    return rows


# (label, nodes, fixture name or the expected bytes)
RESULTS_FILE_ROWS = [(label, nodes, name)
                     for label, nodes, name, _ in pipe_rows(e2e_pipe.results_file_case)]
LOADER_ROWS = pipe_rows(e2e_pipe.loader_case)


def expected_report(expected):
    return fixture(expected) if isinstance(expected, str) else expected


def warnings(stderr):
    return [line for line in stderr.splitlines(True) if line.startswith(b"natspline: warning:")]


@case("dialogue and command line: the tables of e2e_pipe.py are found")
def tables_found():
    check(len(RESULTS_FILE_ROWS) >= 8 and len(LOADER_ROWS) >= 20,
          "%d results-file rows and %d loader rows" % (len(RESULTS_FILE_ROWS), len(LOADER_ROWS)))


@table("dialogue and command line",
       [("results file: " + label, nodes, name) for label, nodes, name in RESULTS_FILE_ROWS]
       + [("loader: " + label, nodes, name) for label, nodes, name in LOADER_ROWS])
def both_ways(nodes, expected):
    wanted = expected_report(expected)
    plotted = wanted.count(b"\r\n") >= 12  # two nodes or more
    with Workdir(prefix="spline-cli-") as work:
        work.write("nodes.dat", nodes)
        dialogue = run_piped(PROGRAM, work.path, answers("nodes.dat", "dialogue.txt"))
        line = run(work, "nodes.dat", "line.txt")
        expect(dialogue.returncode == (EXIT_GRAPHICS_FAILURE if plotted else EXIT_NORMAL)
               and dialogue.stdout == b"", "the dialogue ends as without a display",
               [dialogue.describe()])
        expect(line.returncode == EXIT_NORMAL and line.stdout == b"",
               "the command line ends with 0", [line.describe()])
        expect(line.stderr == b"".join(warnings(dialogue.stderr)),
               "the command line's standard error holds the dialogue's warnings, nothing else",
               [line.describe(), dialogue.describe()])
        expect(work.read("nodes.dat") == nodes, "the input data file is unchanged")
        expect(work.names() == ["dialogue.txt", "line.txt", "nodes.dat"],
               "no other file", [work.names()])
        through_dialogue, through_line = work.read("dialogue.txt"), work.read("line.txt")
    check_equal_bytes(through_line, through_dialogue, "the command line's results file "
                      "against the dialogue's")
    check_equal_bytes(through_line, wanted, "results file")


# === 3. Loading ================================================================================

@table("line ends", LOADER_ROWS)
def line_ends(nodes, expected):
    wanted = expected_report(expected)
    bare = nodes.replace(b"\r\n", b"\n")
    with folder() as work:
        for label, data in [("CR LF", bare.replace(b"\n", b"\r\n")), ("LF", bare),
                            ("CR", bare.replace(b"\n", b"\r"))]:
            work.write("data.dat", data)
            done = run(work, "data.dat", "r.txt")
            expect(done.returncode == EXIT_NORMAL and done.stdout == b"",
                   label + ": exit 0", [done.describe()])
            expect(work.read("r.txt") == wanted, label + ": the results file",
                   [work.read("r.txt")[-200:]])


TRAILERS = [
    ("an empty line (LF)", b"\n"),
    ("an empty line (CR LF)", b"\r\n"),
    ("an empty line (CR)", b"\r"),
    ("a line of blanks and tabs", b" \t \r\n"),
    ("blanks without a line end", b"   "),
    ("three empty lines", b"\n\n\n"),
    ("blank lines, then Ctrl-Z", b"\r\n \r\n\x1a"),
]


@table("trailing lines add no node",
       [("%s after %s" % (trailer_label, data_label), data + trailer, name)
        for data_label, data, name in [("the arc", ARC, "arc.txt"),
                                       ("the worked nodes", WORKED, "worked.txt"),
                                       ("a straight line", b"0 0\n1 1\n", "line.txt")]
        for trailer_label, trailer in TRAILERS])
def trailing_lines(data, name):
    with folder(**{"data.dat": data}) as work:
        done = run(work, "data.dat", "r.txt")
        expect_run(done, EXIT_NORMAL, b"", b"")
        check_equal_bytes(work.read("r.txt"), fixture(name), "results file")


def straight_nodes(count, end=b"\n"):
    return b"".join(b"%d %d" % (k, k) + end for k in range(count))


NODE_ROW = re.compile(rb"^     X\[(\d+)\]=")
COEFFICIENT_ROW = re.compile(rb"^A\[(\d+)\]=")
MIDPOINT_ROW = re.compile(r"^ При x =\s*(\S+) значение функции =\s*(\S+) "
                          r"значение производной =\s*(\S+)$")


@table("capacity: 101 nodes and an empty line", [
    ("LF", straight_nodes(MAX_NODES) + b"\n"),
    ("CR LF", straight_nodes(MAX_NODES, b"\r\n") + b"\r\n"),
    ("then a line of blanks", straight_nodes(MAX_NODES) + b" \t \n"),
])
def full_table(data):
    with folder(**{"data.dat": data}) as work:
        done = run(work, "data.dat", "r.txt")
        expect_run(done, EXIT_NORMAL, b"", b"")
        report = work.read("r.txt")
    lines = report.split(b"\r\n")
    check(lines[-1] == b"", "the report ends with its line end")
    nodes = [int(m.group(1)) for m in map(NODE_ROW.match, lines) if m]
    coefficients = [int(m.group(1)) for m in map(COEFFICIENT_ROW.match, lines) if m]
    midpoints = [line for line in lines if MIDPOINT_ROW.match(line.decode("cp866"))]
    expect(nodes == list(range(MAX_NODES)), "101 node rows, X[0] to X[100]", [nodes[-3:]])
    expect(coefficients == list(range(1, MAX_NODES)), "100 coefficient rows, A[1] to A[100]",
           [coefficients[-3:]])
    expect(len(midpoints) == MAX_NODES - 1, "100 midpoint rows", [len(midpoints)])
    expect(len(lines) - 1 == 3 * (MAX_NODES - 1) + 9, "no other line", [len(lines) - 1])


@table("capacity: a 102nd node", [
    # label, input data, the line of the 102nd node
    ("right after the 101st", straight_nodes(MAX_NODES + 1), 102),
    ("after empty lines", straight_nodes(MAX_NODES) + b"\n\n \n101 101\n", 105),
])
def too_many_nodes(data, line):
    rows = ["     X[%d]=%6.2f  F[%d]=%6.2f" % (k, k, k, k) for k in range(MAX_NODES)]
    with folder(**{"data.dat": data}) as work:
        done = run(work, "data.dat", "r.txt")
        expect_run(done, EXIT_TOO_MANY_NODES, b"", TOO_MANY_NODES_LINE.encode() + b"\n" +
                   b"natspline: data.dat:%d: a 102nd node: at most 101 nodes are read; the results "
                   b"file holds the first 101\n" % line)
        check_equal_bytes(work.read("r.txt"), lines_to_bytes([RESULTS_TITLE, ""] + rows),
                          "results file")


# === 4. --utf8 =================================================================================

@table("--utf8", RESULTS_FILE_ROWS)
def utf8(nodes, name):
    wanted = fixture(name).decode("cp866").replace("\r\n", "\n").encode("utf-8")
    with folder(**{"data.dat": nodes}) as work:
        to_file = run(work, "--utf8", "data.dat", "r.txt")
        expect_run(to_file, EXIT_NORMAL, b"", b"", "to a file: ")
        expect(work.read("r.txt") == wanted, "to a file: the report converted",
               [work.read("r.txt")[:200]])
        to_stdout = run(work, "--utf8", "data.dat")
        expect_run(to_stdout, EXIT_NORMAL, wanted, b"", "to standard output: ")
        expect_run(run(work, "data.dat"), EXIT_NORMAL, wanted, b"",
                   "to standard output, by default: ")
        plain = run(work, "data.dat", "plain.txt")
        expect(plain.returncode == EXIT_NORMAL and work.read("plain.txt") == fixture(name),
               "without --utf8: the code page 866 report", [plain.describe()])
        if shutil.which("iconv") is None:
            raise Skipped("no iconv here: the report compared with Python's conversion only")
        converted = subprocess.run(["iconv", "-f", "cp866", "-t", "utf-8", "plain.txt"],
                                   cwd=work.path, capture_output=True)
        expect(converted.returncode == 0 and converted.stdout.replace(b"\r", b"") == wanted,
               "iconv of the code page 866 report, CR removed, is the --utf8 report",
               [converted.stderr])


# === 5. --svg against --png ====================================================================

def png_pixels(path):
    """The pixels of a picture by colour: {"#rrggbb": [(x, y), ...]}, from ImageMagick's raw RGB
    form (its txt: form takes seconds for a picture)."""
    if shutil.which("convert") is None:
        raise Skipped("no ImageMagick convert here to read the PNG picture")
    done = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True)
    check(len(done.stdout) == 640 * 480 * 3, "the PNG picture read back: %d bytes, %r"
          % (len(done.stdout), done.stderr[:200]))
    pixels = {}
    data = done.stdout
    for index in range(640 * 480):
        colour = "#" + data[3 * index:3 * index + 3].hex()
        pixels.setdefault(colour, []).append((index % 640, index // 640))
    return pixels


def segment_distance(px, py, segment):
    x1, y1, x2, y2 = segment
    dx, dy = x2 - x1, y2 - y1
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / length))
    return math.hypot(px - x1 - t * dx, py - y1 - t * dy)


def far_pixels(pixels, segments, limit=1.0):
    """The pixels whose centres lie farther than limit from every segment."""
    by_column = {}
    for segment in segments:
        x1, _, x2, _ = segment
        first, last = math.floor(min(x1, x2) - limit) - 1, math.ceil(max(x1, x2) + limit)
        for column in range(first, last + 1):
            by_column.setdefault(column, []).append(segment)
    return [(x, y) for x, y in pixels
            if all(segment_distance(x + 0.5, y + 0.5, s) > limit + 1e-9
                   for s in by_column.get(x, []))]


@table("--svg and --png of one run", [
    ("the arc", ARC),
    ("the worked nodes", WORKED),
    ("eleven nodes on a line", ELEVEN),
    ("the largest value negative", b"0 0\r\n1 -1\r\n2 0\r\n3 0.5\r\n"),
    ("every value 0", b"0 0\r\n1 0\r\n2 0\r\n"),
])
def svg_against_png(nodes):
    with folder(**{"data.dat": nodes}) as work:
        done = run(work, "--svg", "p.svg", "--png", "p.png", "data.dat", "r.txt")
        expect_run(done, EXIT_NORMAL, b"", b"")
        root = ElementTree.parse(work.file("p.svg")).getroot()
        pixels = png_pixels(work.file("p.png"))
        check(image_size(work.file("p.png")) == "640 480", "the PNG picture is 640x480")
    check(root.tag == SVG + "svg", "the root is svg: %s" % root.tag)
    expect(root.get("width") == "640" and root.get("height") == "480",
           "width 640, height 480", [root.attrib])
    children = list(root)
    check(children and children[0].tag == SVG + "rect", "a background rect comes first")
    background = children[0].attrib
    expect({k: background.get(k) for k in ("x", "y", "width", "height")}
           == {"x": "0", "y": "0", "width": "640", "height": "480"}
           and background.get("fill") == LIGHT_GREY, "the background covers the picture in "
           "light grey", [background])
    lines = root.findall(SVG + "line")
    expect(len(lines) == len(children) - 1, "nothing but lines after the background",
           [sorted({c.tag for c in children[1:]})])
    check(lines, "the picture has lines")
    strokes = [line.get("stroke") for line in lines]
    expect(set(strokes) <= PALETTE, "every line has a colour of the 16-colour palette",
           [sorted(set(strokes) - PALETTE)])
    segments = [tuple(float(line.get(k)) for k in ("x1", "y1", "x2", "y2")) for line in lines]
    axis = lines[0]
    expect(axis.get("stroke") == WHITE and axis.get("stroke-width") == "3"
           and segments[0][1] == segments[0][3] == AXIS_ROW + 0.5,
           "the first line is the axis: white, 3 wide, at row 140", [axis.attrib])
    curves = strokes[1:]
    expect(set(curves) == {LIGHT_CYAN, MAGENTA}, "the curves are light cyan and magenta",
           [sorted(set(curves))])
    expect(curves == sorted(curves, key=lambda s: s == MAGENTA),
           "the spline's lines come before the derivative's")
    expect(all(line.get("stroke-width") == "1" for line in lines[1:]), "the curves are 1 wide")

    # The PNG picture of the same run: the same colours, the same lines.
    expect(set(pixels) <= PALETTE, "the PNG picture holds colours of the palette only",
           [sorted(set(pixels) - PALETTE)])
    expect(max(pixels, key=lambda c: len(pixels[c])) == LIGHT_GREY,
           "the PNG picture's background is light grey too")
    for colour, what in [(WHITE, "the axis"), (LIGHT_CYAN, "the spline"),
                         (MAGENTA, "the derivative")]:
        own = [s for s, stroke in zip(segments, strokes) if stroke == colour]
        far = far_pixels(pixels.get(colour, []), own)
        expect(not far, "every %s pixel of the PNG lies within 1 pixel of an SVG line of %s"
               % (colour, what), ["%d of %d, e.g. %s" % (len(far), len(pixels.get(colour, [])),
                                                          far[:5])])
    shown = {point: colour for colour, points in pixels.items() for point in points}
    for colour, on_top in [(LIGHT_CYAN, {LIGHT_CYAN, MAGENTA}), (MAGENTA, {MAGENTA})]:
        ends = {(int(x - 0.5), int(y - 0.5)) for s, stroke in zip(segments, strokes)
                if stroke == colour for x, y in (s[:2], s[2:])
                if 0 < x < 640 and 0 < y < 480}  # beyond the edges the picture clips a curve
        wrong = sorted(p for p in ends if shown.get(p) not in on_top)
        expect(not wrong, "the PNG shows every end of the %s SVG lines in %s" % (colour,
               " or ".join(sorted(on_top))), ["%s: %s" % (p, shown.get(p)) for p in wrong[:5]])


# === 6. --eval =================================================================================

def midpoint_rows(report):
    """(x, value, derivative) texts of the report's midpoint rows."""
    return [m.groups() for m in map(MIDPOINT_ROW.match, report.decode("cp866").split("\r\n")) if m]


def rounded(text):
    return Decimal(text).quantize(Decimal("0.001"), rounding=ROUND_HALF_UP)


EVAL_LINE = re.compile(rb"([^ \n]+) ([^ \n]+) ([^ \n]+)\n")


def eval_lines(stdout):
    """The fields of every line of --eval's output, each parsed as a float; a failure when a line
    is not three fields separated by single blanks and ended by LF."""
    check(re.fullmatch(rb"(?:[^ \n]+ [^ \n]+ [^ \n]+\n)*", stdout) is not None,
          "every line is three fields, single blanks, LF: %r" % stdout[:300])
    lines = []
    for m in EVAL_LINE.finditer(stdout):
        try:
            lines.append(tuple(float(field) for field in m.groups()) + m.groups())
        except ValueError:
            raise Failure("a field that is no number: %r" % m.group(0))
    return lines


@table("--eval", [
    ("the arc", ARC, "arc.txt"),
    ("the worked nodes", WORKED, "worked.txt"),
    ("eleven nodes", ELEVEN, "eleven.txt"),
])
def eval_at_midpoints(nodes, name):
    report = fixture(name)
    rows = midpoint_rows(report)
    check(len(rows) == nodes.count(b"\n") - 1, "the report has a midpoint row per interval")
    points = b"".join(x.encode() + b"\n" for x, _, _ in rows)
    with folder(**{"data.dat": nodes, "mid.txt": points}) as work:
        before = snapshot(work)
        named = run(work, "--eval", "mid.txt", "data.dat", "r.txt")
        expect(named.returncode == EXIT_NORMAL and named.stderr == b"", "exit 0, no diagnostic",
               [named.describe()])
        expect_folder(work, before, {"r.txt": report}, "with RESULTS named: ")
        lines = eval_lines(named.stdout)
        expect(len(lines) == len(rows), "a line for every abscissa", [len(lines)])
        for (x, value, derivative), (at, _, _, *texts) in zip(rows, lines):
            texts = [text.decode() for text in texts]
            expect(at == float(x), "x %s given back" % x, [texts])
            expect(rounded(texts[1]) == Decimal(value) and rounded(texts[2]) == Decimal(derivative),
                   "at %s S and S' rounded are the report's %s and %s" % (x, value, derivative),
                   ["got %s %s" % (texts[1], texts[2])])
        os.unlink(work.file("r.txt"))
        points_on_stdin = run(work, "--eval", "-", "data.dat", stdin=points)
        expect_run(points_on_stdin, EXIT_NORMAL, named.stdout, b"", "--eval - : ")
        nodes_on_stdin = run(work, "--eval", "mid.txt", "-", stdin=nodes)
        expect_run(nodes_on_stdin, EXIT_NORMAL, named.stdout, b"", "INPUT - : ")
        expect_folder(work, before, {}, "without RESULTS: ")

        # At the nodes the spline takes the nodes' values.
        table_nodes = [tuple(map(float, line.split())) for line in nodes.splitlines()]
        work.write("at-nodes.txt", b"".join(b"%r\n" % x for x, _ in table_nodes))
        at_nodes = run(work, "--eval", "at-nodes.txt", "data.dat")
        values = [(line[0], line[1]) for line in eval_lines(at_nodes.stdout)]
        expect(at_nodes.returncode == EXIT_NORMAL and len(values) == len(table_nodes)
               and all(math.isclose(s, f, rel_tol=1e-9, abs_tol=1e-9)
                       for (_, s), (_, f) in zip(values, table_nodes)),
               "S at every node is the node's value", [values, table_nodes])


@case("--eval: a decimal tie at the 14th digit is rounded away from zero (docs/natspline.1)")
def eval_rounds_ties_away_from_zero():
    # 16385/16384 is stored exactly; its 15 digits end in 5. printf's %.14g gives ...562.
    with folder() as work:
        done = run(work, "--eval", "-", "nodes.dat",
                   stdin=b"1.00006103515625\n-1.00006103515625\n")
        expect(done.returncode == EXIT_NORMAL and
               [line.split()[0] for line in done.stdout.splitlines()]
               == [b"1.0000610351563", b"-1.0000610351563"],
               "x written 1.0000610351563 and -1.0000610351563", [done.describe()])


@table("--eval: a line that is not a number", [
    ("'1,5' on line 3 of a file", "points.txt", b"0.5\n1.5\n1,5\n2\n", 2,
     b"points.txt:3:1: '1,5' is not a number" + DECIMAL_COMMA, None),
    ("'1,5' on line 3, the report named", "points.txt", b"0.5\n1.5\n1,5\n2\n", 2,
     b"points.txt:3:1: '1,5' is not a number" + DECIMAL_COMMA, "r.txt"),
    ("'abc' after blanks on standard input", "-", b"  abc\n", 0,
     b"(standard input):1:3: 'abc' is not a number: the file has no comment or header lines "
     b"(every line is a point: its x)", None),
    ("'1e' after an empty line", "points.txt", b"0.5\n\n1e\n", 1,
     b"points.txt:3:1: '1e' is not a number", None),
])
def eval_bad_line(points_name, points, good, said, results):
    good_lines = b"0.5 0.6875 1.125\n1.5 0.6875 -1.125\n".splitlines(True)[:good]
    with folder() as work:
        if points_name != "-":
            work.write(points_name, points)
        before = snapshot(work)
        done = run(work, "--eval", points_name, "nodes.dat", *([results] if results else []),
                   stdin=points if points_name == "-" else b"")
        expect_run(done, RUNTIME_INVALID_NUMERIC_FORMAT,
                   b"".join(good_lines) + runtime_error(106, PLACE_READ_NODE),
                   b"natspline: " + said + b" (run-time error 106)\n")
        expect_folder(work, before, {results: ARC_REPORT} if results else {})


@table("--eval: fewer than two nodes", [
    ("one node", ONE_NODE, 1, None),
    ("no node", b"", 0, None),
    ("one node, the report named", ONE_NODE, 1, "r.txt"),
])
def eval_too_few(nodes, count, results):
    with folder(**{"data.dat": nodes}) as work:
        before = snapshot(work)
        done = run(work, "--eval", "points.txt", "data.dat", *([results] if results else []))
        expect_run(done, EXIT_DATA_REFUSED, b"", b"natspline: points can be evaluated only on two "
                   b"nodes or more; the input data holds %d\n" % count)
        expect_folder(work, before, {results: one_node_report(5, 5)} if results else {})


# === 7. Pictures never destroy data ============================================================

def picture_folder(results_exists):
    """A folder with the data, a hard link and a symbolic link to it, a symbolic link res-link to
    the results file r.txt, and r.txt itself (holding KEPT) when results_exists."""
    work = folder(**({"r.txt": KEPT} if results_exists else {}))
    os.link(work.file("nodes.dat"), work.file("hard.dat"))
    os.symlink("nodes.dat", work.file("in-link"))
    os.symlink("r.txt", work.file("res-link"))
    return work


def dangling_link():
    """Skips a case whose picture is a symbolic link to a file not there yet, for the Windows
    program."""
    posix_only("a dangling symbolic link: under wine the name is no file at all, and the name it "
               "leads to is not known")


def would_replace(picture, replaced):
    kind = {"input": "input data file 'nodes.dat'", "results": "results file 'r.txt'"}[replaced]
    return ("natspline: the picture '%s' would replace the %s; nothing was written\n"
            % (picture, kind)).encode()


@table("pictures never replace data", [
    # label, options before the picture, picture option, picture, results there before, replaced
    ("--png naming the input", [], "--png", "nodes.dat", True, "input"),
    ("--svg naming the input spelled ./", [], "--svg", "./nodes.dat", True, "input"),
    ("--png naming the input through the parent folder", [], "--png", "../{folder}/nodes.dat",
     False, "input"),
    ("--png naming the input by its absolute path", [], "--png", "{path}/nodes.dat", False,
     "input"),
    ("--svg naming the input through a symbolic link", [], "--svg", "in-link", True, "input"),
    ("--png naming a hard link of the input", [], "--png", "hard.dat", False, "input"),
    ("--png naming the input, another picture fine", ["--svg", "ok.svg"], "--png", "nodes.dat",
     False, "input"),
    ("--png naming the existing results file", [], "--png", "r.txt", True, "results"),
    ("--svg naming the results file spelled ./", [], "--svg", "./r.txt", True, "results"),
    ("--png naming the results file yet to be made", [], "--png", "r.txt", False, "results"),
    ("--svg naming the results file through a symbolic link", [], "--svg", "res-link", True,
     "results"),
    ("--png naming the results file yet to be made through a symbolic link", [], "--png",
     "res-link", False, "results"),
])
def picture_refused(before_picture, option, picture, results_exists, replaced):
    if picture == "res-link" and not results_exists:
        dangling_link()
    with picture_folder(results_exists) as work:
        picture = picture.format(folder=work.path.name, path=work.path)
        before = snapshot(work)
        done = run(work, *before_picture, option, picture, "nodes.dat", "r.txt")
        expect_run(done, EXIT_PICTURE_REFUSED, b"", would_replace(picture, replaced))
        expect_folder(work, before, {})


@table("pictures never replace data: the standard streams", [
    ("INPUT - read from the file the picture names", ["--png", "nodes.dat", "-", "r.txt"],
     "nodes.dat", None),
    ("the report on standard output into the file the picture names",
     ["--svg", "out.txt", "nodes.dat"], None, "out.txt"),
])
def picture_is_a_stream(arguments, stdin_name, stdout_name):
    with folder() as work:
        if stdout_name:
            work.write(stdout_name, b"")
        before = snapshot(work)
        done = run_with_files(work, arguments, stdin_name, stdout_name)
        expect(done.returncode == EXIT_PICTURE_REFUSED, "exit 73",
               ["exit %s, stderr %r" % (done.returncode, done.stderr)])
        expect(done.stderr.startswith(b"natspline: the picture "), "a refusal on standard error",
               [done.stderr])
        expect_folder(work, before, {})


def points_folder():
    """A folder with points.txt, a hard link and a symbolic link to it."""
    work = folder()
    os.link(work.file("points.txt"), work.file("hard-points.txt"))
    os.symlink("points.txt", work.file("points-link"))
    return work


def points_not_emptied(results):
    return ("natspline: '%s' is the points file itself: it is not emptied (run-time error 005)\n"
            % results).encode()


def picture_over_points(picture, points="points.txt"):
    return ("natspline: the picture '%s' would replace the points file '%s'; nothing was written\n"
            % (picture, points)).encode()


NOT_EMPTIED = runtime_error(RUNTIME_ACCESS_DENIED, PLACE_CREATE_RESULTS)
POINTS_RESULTS = [  # RESULTS naming the points file: (label, --eval's file, RESULTS, stdin from)
    ("the same name", "points.txt", "points.txt", None),
    ("RESULTS spelled ./", "points.txt", "./points.txt", None),
    ("RESULTS through the parent folder", "points.txt", "../{folder}/points.txt", None),
    ("RESULTS by its absolute path", "points.txt", "{path}/points.txt", None),
    ("RESULTS a symbolic link to it", "points.txt", "points-link", None),
    ("--eval through a symbolic link", "points-link", "points.txt", None),
    ("RESULTS a hard link of it", "points.txt", "hard-points.txt", None),
    ("--eval - read from the file RESULTS names", "-", "points.txt", "points.txt"),
]
POINTS_PICTURES = [  # a picture naming the points file: (label, option, picture, --eval's file,
    # RESULTS or None, stdin from)
    ("--png the same name", "--png", "points.txt", "points.txt", None, None),
    ("--svg spelled ./", "--svg", "./points.txt", "points.txt", None, None),
    ("--png through the parent folder", "--png", "../{folder}/points.txt", "points.txt", None,
     None),
    ("--svg by its absolute path", "--svg", "{path}/points.txt", "points.txt", None, None),
    ("--png a symbolic link to it", "--png", "points-link", "points.txt", None, None),
    ("--svg a hard link of it", "--svg", "hard-points.txt", "points.txt", None, None),
    ("--png with the report named", "--png", "points.txt", "points.txt", "r.txt", None),
    ("--svg beside --eval - read from the file", "--svg", "points.txt", "-", None, "points.txt"),
]


@table("the points of --eval are never replaced",
       [("the report: " + label, ["--eval", points, "nodes.dat", results], stdin_name,
         RUNTIME_ACCESS_DENIED, NOT_EMPTIED, points_not_emptied(results))
        for label, points, results, stdin_name in POINTS_RESULTS]
       + [("a picture: " + label, [option, picture, "--eval", points, "nodes.dat"]
           + ([results] if results else []), stdin_name, EXIT_PICTURE_REFUSED, b"",
           picture_over_points(picture, "(standard input)" if points == "-" else points))
          for label, option, picture, points, results, stdin_name in POINTS_PICTURES])
def points_kept(arguments, stdin_name, code, stdout, stderr):
    with points_folder() as work:
        def spelled(text):
            return text.format(folder=work.path.name, path=work.path)
        before = snapshot(work)
        done = run_with_files(work, [spelled(argument) for argument in arguments], stdin_name)
        expect_run(Completed(done.returncode, done.stdout, done.stderr), code, stdout,
                   spelled(stderr.decode()).encode())
        expect_folder(work, before, {})


@table("the points of --eval are never their own output (Windows)", [
    # label, arguments, standard input from, the file standard output appends to, what it is
    ("appended to the points file", ["--eval", "points.txt", "nodes.dat"], None, "points.txt",
     "points file 'points.txt'"),
    ("--eval - read from the file appended to", ["--eval", "-", "nodes.dat", "r.txt"],
     "points.txt", "points.txt", "points file '(standard input)'"),
    ("the points file spelled in capitals", ["--eval", "POINTS.TXT", "nodes.dat"], None,
     "points.txt", "points file 'POINTS.TXT'"),
    ("appended to the input data file", ["--eval", "points.txt", "nodes.dat"], None, "nodes.dat",
     "input data file 'nodes.dat'"),
])
def points_not_own_output(arguments, stdin_name, appended, what):
    """Refused with 5 before anything is created, the file byte for byte as it was (without the
    check the values were read back as points until the disk was full). The POSIX program's
    cases are the faults table's (tests/e2e_faults.py)."""
    if not emulated_windows():
        raise Skipped("the Windows program's: the POSIX one's are rows of tests/e2e_faults.py")
    with folder() as work:
        before = snapshot(work)
        stdin = open(work.file(stdin_name), "rb") if stdin_name else subprocess.DEVNULL
        with open(work.file(appended), "ab") as output:
            try:
                process = subprocess.Popen(harness_argv([PROGRAM] + arguments), cwd=work.path,
                                           stdin=stdin, stdout=output, stderr=subprocess.PIPE,
                                           env=environment(), start_new_session=True)
                _, errors = communicate(process, timeout=RUN_TIMEOUT)
            finally:
                if stdin_name:
                    stdin.close()
        expect_run(Completed(process.returncode, b"", errors), RUNTIME_ACCESS_DENIED, b"",
                   ("natspline: '(standard output)' is the %s itself: the values are not written "
                    "into it (run-time error 005)\n" % what).encode())
        expect_folder(work, before, {})


@table("two pictures under one name", [
    # label, the PNG picture, the SVG picture
    ("the same name not there yet", "same.png", "same.png"),
    ("a name not there yet, spelled ./", "same.png", "./same.png"),
    ("a name not there yet, through sub/..", "sub/../same.png", "same.png"),
    ("a name not there yet, by its absolute path", "{path}/same.png", "same.png"),
    ("a dangling symbolic link and the name it leads to", "later-link", "later.png"),
    ("an existing picture, spelled ./", "old.png", "./old.png"),
    ("an existing picture and its hard link", "old-hard.png", "old.png"),
    ("an existing picture and a symbolic link to it", "old.png", "old-link"),
])
def pictures_one_file(png, svg):
    if "later-link" in (png, svg):
        dangling_link()
    with folder(**{"old.png": KEPT}) as work:
        os.link(work.file("old.png"), work.file("old-hard.png"))
        os.symlink("old.png", work.file("old-link"))
        os.symlink("later.png", work.file("later-link"))
        png, svg = (name.format(path=work.path) for name in (png, svg))
        before = snapshot(work)
        done = run(work, "--png", png, "--svg", svg, "nodes.dat", "r.txt")
        expect_run(done, EXIT_USAGE, b"", usage_error(
            "the pictures of --png '%s' and --svg '%s' are one file" % (png, svg)))
        expect_folder(work, before, {})


NOBODY = 65534


@table("a picture that replaces a file keeps its mode", [
    # label, option, picture, mode, whose: the file and the run (None: both the caller's; "other":
    # the file another owner's, as root; "nobody": the file root's, the run as nobody)
    ("--png of mode 0600", "--png", "p.png", 0o600, None),
    ("--svg of mode 0640", "--svg", "p.svg", 0o640, None),
    ("--png of mode 0444", "--png", "p.png", 0o444, None),
    ("--svg of another owner and group, their mode 0604", "--svg", "p.svg", 0o604, "other"),
    ("--png of root's, written by nobody: nobody's own, the mode kept", "--png", "p.png", 0o640,
     "nobody"),
], alone=True)
def picture_keeps_mode(option, picture, mode, whose):
    posix_only("a file's mode, owner and group")
    if whose is not None and os.geteuid() != 0:
        raise Skipped("only root gives a file to another user")
    owner = {None: os.geteuid(), "other": 4321, "nobody": NOBODY}[whose]
    group = {None: os.getegid(), "other": 8765, "nobody": NOBODY}[whose]
    drop = None
    if whose == "nobody":
        for place in [PROGRAM] + [str(p) for p in Path(PROGRAM).resolve().parents]:
            if not os.stat(place).st_mode & 0o001:
                raise Skipped("%s is not open to other users, so the program cannot run as "
                              "nobody" % place)

        def drop():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
    with folder(**{picture: KEPT}) as work:
        os.chmod(work.path, 0o777)
        os.chmod(work.file(picture), mode)
        if whose == "other":
            os.chown(work.file(picture), owner, group)
        done = run_piped([PROGRAM, option, picture, "nodes.dat"], work.path, preexec_fn=drop)
        expect_run(done, EXIT_NORMAL, ARC_REPORT_UTF8, b"")
        info = os.stat(work.file(picture))
        expect(work.read(picture) != KEPT, "the picture replaced the file")
        expect(info.st_mode & 0o7777 == mode, "mode %o kept" % mode, ["%o" % info.st_mode])
        expect((info.st_uid, info.st_gid) == (owner, group),
               "owner and group %d:%d" % (owner, group), ["%d:%d" % (info.st_uid, info.st_gid)])


@table("a new picture's mode is 0666 less the run's file creation mask", [
    ("--png, mask 022", "--png", "p.png", 0o022),
    ("--svg, mask 077", "--svg", "p.svg", 0o077),
])
def new_picture_mode(option, picture, mask):
    posix_only("a file's mode")
    with folder() as work:
        done = run_piped([PROGRAM, option, picture, "nodes.dat"], work.path,
                         preexec_fn=lambda: os.umask(mask))
        expect_run(done, EXIT_NORMAL, ARC_REPORT_UTF8, b"")
        mode = os.stat(work.file(picture)).st_mode & 0o7777
        expect(mode == 0o666 & ~mask, "mode %o" % (0o666 & ~mask), ["%o" % mode])


@table("a picture that cannot be written", [
    ("--png in a missing folder", "--png", "missing/p.png", "No such file or directory"),
    ("--svg naming an existing folder", "--svg", "sub", "Is a directory"),
    ("--png below a plain file", "--png", "nodes.dat/p.png", "Not a directory"),
])
def picture_unwritable(option, picture, reason):
    with folder() as work:
        before = snapshot(work)
        done = run(work, option, picture, "nodes.dat", "r.txt")
        expect_run(done, EXIT_PICTURE_REFUSED, b"", ("natspline: cannot write the picture '%s': %s\n"
                                                    % (picture, reason)).encode())
        expect_folder(work, before, {"r.txt": ARC_REPORT})  # no half picture, no other file


@case("a read-only picture: the Windows program refuses it (73), as Windows does")
def picture_read_only_on_windows():
    """Windows refuses to replace a read-only file (`attrib +r`; wine shows a file of no write
    permission as one, and would replace it, the attribute lost). The POSIX program replaces it and
    keeps its mode: "a picture that replaces a file keeps its mode"."""
    if not emulated_windows():
        raise Skipped("the Windows program's: the POSIX one keeps the mode (the mode table)")
    with folder(**{"h.png": KEPT}) as work:
        os.chmod(work.file("h.png"), 0o444)
        before = snapshot(work)
        done = run(work, "--png", "h.png", "nodes.dat", "r.txt")
        expect(done.returncode == EXIT_PICTURE_REFUSED and done.stderr ==
               b"natspline: cannot write the picture 'h.png': it is read-only\n",
               "exit 73, the picture said to be read-only", [done.describe()])
        expect(os.stat(work.file("h.png")).st_mode & 0o777 == 0o444, "still read-only")
        expect_folder(work, before, {"r.txt": ARC_REPORT})


@case("names beyond 260 characters")
def long_names():
    """INPUT, RESULTS, the points and a picture under a path of over 300 characters, given
    relative and with '/': on Windows the manifest's longPathAware lets the system take them
    where long paths are enabled (wine takes them always)."""
    with folder() as work:
        deep = "/".join(["d%02d-" % level + "x" * 40 for level in range(7)])
        (work.path / deep).mkdir(parents=True)
        for name in ("nodes.dat", "points.txt"):
            shutil.copy(work.file(name), work.file(deep + "/" + name))
        names = [deep + "/" + name for name in ("nodes.dat", "r.txt", "p.svg", "points.txt")]
        check(all(len(str(work.path / name)) > 300 for name in names), "the paths are long")
        done = run(work, "--svg", names[2], "--eval", names[3], names[0], names[1])
        expect_run(done, EXIT_NORMAL, b"0.5 0.6875 1.125\n1.5 0.6875 -1.125\n", b"")
        expect(work.read(names[1]) == ARC_REPORT, "the report under the long name")
        expect(work.read(names[2]).startswith(b"<?xml"), "the picture under the long name")
        missing = run(work, deep + "/absent.dat")
        expect_run(missing, RUNTIME_FILE_NOT_FOUND, runtime_error(2, PLACE_OPEN_INPUT),
                   ("natspline: cannot open '%s/absent.dat': No such file or directory "
                    "(run-time error 002)\n" % deep).encode())


@table("SPLINE_PLOT_PNG in the dialogue naming data", [
    ("the input", "nodes.dat", False, "input data file 'nodes.dat'"),
    ("the input by its absolute path", "{path}/nodes.dat", False, "input data file 'nodes.dat'"),
    ("the input through a symbolic link", "in-link", True, "input data file 'nodes.dat'"),
    ("the existing results file", "./r.txt", True, "results file 'r.txt'"),
    ("the results file yet to be made", "r.txt", False, "results file 'r.txt'"),
    ("the results file yet to be made through a symbolic link", "res-link", False,
     "results file 'r.txt'"),
])
def dialogue_picture_refused(picture, results_exists, replaced):
    if picture == "res-link" and not results_exists:
        dangling_link()
    with picture_folder(results_exists) as work:
        picture = picture.format(path=work.path)
        before = snapshot(work)
        done = run_piped(PROGRAM, work.path, answers("nodes.dat", "r.txt"),
                         env=environment(SPLINE_PLOT_PNG=picture))
        expect_run(done, EXIT_PICTURE_REFUSED, b"", ("natspline: the picture '%s' would replace the "
                                                    "%s; nothing was written\n"
                                                    % (picture, replaced)).encode())
        expect_folder(work, before, {})


@table("SPLINE_PLOT_PNG in the dialogue", [
    ("x.svg writes an SVG picture, the one --svg writes", "x.svg", "--svg", SVG_PICTURE),
    ("x.png writes a PNG picture, the one --png writes", "x.png", "--png", PNG_PICTURE),
])
def dialogue_picture(picture, option, kind):
    with folder() as work:
        before = snapshot(work)
        done = run_piped(PROGRAM, work.path, answers("nodes.dat", "r.txt"),
                         env=environment(SPLINE_PLOT_PNG=picture))
        expect_run(done, EXIT_NORMAL, b"", b"")
        expect_folder(work, before, {"r.txt": ARC_REPORT, picture: kind})
        line = run(work, option, "line-" + picture, "nodes.dat", "line.txt")
        expect(line.returncode == EXIT_NORMAL, "the command line's picture", [line.describe()])
        expect(work.exists(picture) and work.exists("line-" + picture)
               and work.read(picture) == work.read("line-" + picture),
               "the dialogue's picture is the command line's, byte for byte")


@case("SPLINE_PLOT_PNG in the dialogue with one node: the message, no picture, a normal end")
def dialogue_picture_one_node():
    with folder() as work:
        before = snapshot(work)
        done = run_piped(PROGRAM, work.path, answers("one.dat", "r.txt"),
                         env=environment(SPLINE_PLOT_PNG="p.png"))
        expect_run(done, EXIT_NORMAL, b"", NO_PLOT_LINE.encode() + b"\n")
        expect_folder(work, before, {"r.txt": one_node_report(5, 5)})


@case("SPLINE_PLOT_PNG is ignored on the command line")
def picture_variable_ignored():
    with folder() as work:
        before = snapshot(work)
        done = run(work, "nodes.dat", "r.txt", env=environment(SPLINE_PLOT_PNG="x.png"))
        expect_run(done, EXIT_NORMAL, b"", b"")
        expect_folder(work, before, {"r.txt": ARC_REPORT})


# === 8. Names typed in the dialogue ============================================================

@table("typed names", [
    # label, input name, results name (bytes as typed)
    ("a CJK character in the input name", "nodes\u4e2d.dat".encode(), b"r.txt"),
    ("a CJK character in the results name", b"nodes.dat", "r\u4e2d.txt".encode()),
    ("an emoji in the results name", b"nodes.dat", "r\U0001F600.txt".encode()),
    ("a zero-width space", "nodes\u200b.dat".encode(), b"r.txt"),
    ("the invalid byte FF", b"nodes\xff.dat", b"r.txt"),
    ("a lone continuation byte", b"nodes.dat", b"r\x80.txt"),
    ("a sequence cut short", b"nodes.dat", b"r\xd0.txt"),
    ("a surrogate", b"nodes\xed\xa0\x80.dat", b"r.txt"),
    ("beyond U+10FFFF", b"nodes.dat", b"r\xf4\x90\x80\x80.txt"),
    ("an overlong '.'", b"nodes.dat", b"r\xc0\xae.txt"),
    ("an overlong '/' that would reach into a folder", b"nodes.dat", b"sub\xc0\xafr.txt"),
    ("an overlong Cyrillic A", b"nodes.dat", b"r\xe0\x90\x90.txt"),
])
def typed_name_refused(input_name, results_name):
    with folder() as work:
        # The file that the refused input name spells, so that a run that opened it would go on.
        if input_name != b"nodes.dat":
            (work.path / os.fsdecode(input_name)).write_bytes(ARC)
        before = snapshot(work)
        done = run_piped(PROGRAM, work.path, answers(input_name, results_name))
        expect_run(done, EXIT_DATA_REFUSED, b"", NAME_REFUSED)
        expect_folder(work, before, {})


@case("typed names: characters of code page 866 beyond ASCII are taken")
def typed_name_taken():
    results_name = "r\u2116\u0451\u2219\u00a0.txt"  # №, ё, ∙ and the no-break space
    with folder() as work:
        done = run_piped(PROGRAM, work.path, answers("nodes.dat", results_name))
        expect(done.returncode == EXIT_GRAPHICS_FAILURE, "the run goes on to the plot",
               [done.describe()])
        expect(work.exists(results_name) and work.read(results_name) == ARC_REPORT,
               "the results file under the typed name", [work.names()])


# === 9. No display =============================================================================

@table("no display: --plot ends with the graphics line and one line of why and what to do", [
    # (label, environment, the hint line's text after "natspline: ")
    ("none named", {}, "no display: --png FILE"),
    ("a display with no server", {"DISPLAY": ":4711"},
     "no display: DISPLAY=:4711 cannot be opened (x11 not available): --png FILE"),
    ("an SDL that cannot be started", {"SDL_VIDEODRIVER": "no-such-driver"},
     "no display: SDL_VIDEODRIVER=no-such-driver cannot be opened (no-such-driver not "
     "available): --png FILE"),
    ("no libSDL2", {"DISPLAY": ":4711", "SPLINE_SDL_LIBRARY": "libSDL2-not-here.so"},
     "no window: libSDL2 cannot be loaded (libSDL2-not-here.so: cannot open shared object "
     "file: No such file or directory): --png FILE"),
])
def plot_without_display(variables, hint):
    if variables and emulated_windows():
        raise Skipped("the Windows program draws its window with the system's own GDI: no SDL, "
                      "no DISPLAY of its own")
    if variables and emulated_web():
        raise Skipped("the web build has no window device (no SDL): a display named is no "
                      "display to it")
    if "DISPLAY" in variables and "SPLINE_SDL_LIBRARY" not in variables and emulated_processor():
        raise Skipped("SDL's video started under qemu-user spins, as the window tests do there "
                      "(they are left out under the emulator)")
    with folder() as work:
        before = snapshot(work)
        done = run(work, "--plot", "nodes.dat", "res.txt", env=environment(**variables))
        expect(done.returncode == EXIT_GRAPHICS_FAILURE and done.stdout == b"", "exit 1",
               [done.describe()])
        lines = done.stderr.splitlines(True)
        expect(len(lines) == 2 and lines[0] == GRAPHICS_FAILURE, "the graphics line, then one "
               "more", [done.stderr])
        # The command line's option, not the dialogue's variable (which the command line ignores).
        expect(lines[-1:] == [b"natspline: " + hint.encode() + b"\n"], "the hint: " + hint,
               [done.stderr])
        expect_folder(work, before, {"res.txt": ARC_REPORT})


@table("no display: --plot with a picture draws in memory", [
    ("--png", "--png", "p.png", PNG_PICTURE),
    ("--svg", "--svg", "p.svg", SVG_PICTURE),
])
def plot_in_memory(option, picture, kind):
    with folder() as work:
        before = snapshot(work)
        done = run(work, "--plot", option, picture, "nodes.dat", "res.txt")
        expect_run(done, EXIT_NORMAL, b"", b"")
        expect_folder(work, before, {"res.txt": ARC_REPORT, picture: kind})
        if option == "--png" and work.exists(picture):
            expect(image_size(work.file(picture)) == "640 480", "the picture is 640x480")


@case("no display: --plot with one node says there is no plot")
def plot_one_node():
    with folder() as work:
        done = run(work, "--plot", "one.dat", "res.txt")
        expect_run(done, EXIT_NORMAL, b"", NO_PLOT)


if __name__ == "__main__":
    sys.exit(script_main(__doc__, CASES, globals()))
