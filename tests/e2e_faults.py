#!/usr/bin/env python3
"""Faults from outside the program and how a run of the built program ends with them: the disk
filling up, a file-size limit, a read-only file system, no file descriptor left, closed or full
standard streams, a pipe without its reader, SIGHUP and SIGTERM on a terminal of the test's own
(in the dialogue and, under an Xvfb of the test's own, while the plot waits for a key), the
signals with no meaning of their own for the run and the crash signals in the dialogue, a results
name that is the input data file, a FIFO as the input, and 100 MB through a pipe.

One table, FAULTS: each row is a fault, how the test makes it, the exit code, what standard
output and standard error carry, the results file afterwards, the terminal afterwards and what
else is checked. Rows whose fault another test file already covers name that file's case in
"tested in" and are not run here; this file only checks that the case is still there. A second
table, WINDOWS_ENDS, documents the ends of natspline.exe on the Windows console the same way:
each row names the case that runs it under wine, or says why none does.

docs/faults.md is generated from the tables (--markdown prints it); a normal run fails when the
file differs from what it would print.

Every run has a guard: a process still running 10 s after its start fails the case and is killed.
Mounts (tmpfs, as root only) are made in the case's own temporary folder and unmounted, also when
the case fails.

Usage: e2e_faults.py PROGRAM [CASE_NAME_SUBSTRING]   or   e2e_faults.py --markdown
"""
import difflib
import os
import resource
import shutil
import signal
import subprocess
import sys
import threading
import time
from collections import namedtuple
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import script_main  # noqa: E402
from e2e_harness import (  # noqa: E402
    RUNTIME_ACCESS_DENIED, RUNTIME_DISK_READ, RUNTIME_DISK_WRITE, RUNTIME_FILE_NOT_FOUND,
    RUNTIME_PATH_NOT_FOUND, RUNTIME_TOO_MANY_OPEN_FILES, EXIT_BREAK, EXIT_CONSOLE_CLOSED, EXIT_DISPLAY_LOST, EXIT_NORMAL,
    EXIT_SIGNAL_BASE, EXIT_TOO_MANY_NODES, FIRST_FIELD_READY, MAX_NODES, PLACE_CREATE_RESULTS,
    PLACE_END_OF_FILE, PLACE_FLUSH_RESULTS, PLACE_OPEN_INPUT, PLACE_WRITE_LINE, RESULTS_TITLE,
    RUN_TIMEOUT, SAMPLE_NODES, SHOW_CURSOR, TITLE_SCREEN_DRAWN,
    TOO_MANY_NODES_LINE, Cases, Failure, PtyRun, Skipped, Workdir, Xvfb, check, environment,
    expect, fixture, kill_group, lines_to_bytes, type_answers)
import e2e_ends  # noqa: E402  (its dialogue on a terminal, the key wait and the headless report)

TESTS = Path(__file__).resolve().parent
DOC = TESTS.parent / "docs" / "faults.md"
PROGRAM = None  # set by main()

ARC = b"0 0\r\n1 1\r\n2 0\r\n"
LINE = b"0 0\r\n1 1\r\n"
POINTS = b"0.5\n1.5\n"
MEBIBYTE = 1 << 20
STREAM_SIZE = 100 * MEBIBYTE   # the 100 MB sent through a pipe
PEAK_LIMIT_KIB = 16 * 1024     # the peak resident set a run of a 100 MB stream may reach
DISK_SIZE = 64 * 1024          # the small tmpfs
DISK_FREE = 8192               # what a filler file leaves free of it
FILE_SIZE_LIMIT = 4096         # RLIMIT_FSIZE
RUNTIME_ERROR = b"Runtime error"


def straight_nodes(count):
    return b"".join(b"%d %d\r\n" % (k, k) for k in range(count))


def node_rows(count):
    """The results file of a run that ended at the 102nd node: the title and the node rows."""
    return lines_to_bytes([RESULTS_TITLE, ""] + ["     X[%d]=%6.2f  F[%d]=%6.2f" % (k, k, k, k)
                                                 for k in range(count)])


# The results file of a run whose loading had read no node yet: the title and the empty line.
TITLE_ONLY = lines_to_bytes([RESULTS_TITLE, ""])
FULL_TABLE = straight_nodes(MAX_NODES)


def legacy_line(code, place):
    """The run-time error line on standard output."""
    return b"Runtime error %03d at %04X:%04X.\r\n" % (code, place >> 16, place & 0xFFFF)


def diagnostic(text):
    return ("natspline: " + text + "\n").encode()


# === What a case finds, and what a row wants of it ================================================

class Outcome:
    """What a run left: its exit code, its standard output and error (None where the test could
    not read them), the results file (None when there is none), the terminal's state after it
    (None without a terminal) and whatever else the case measured."""

    def __init__(self, code, stdout, stderr, results=None, terminal=None, **facts):
        self.code, self.stdout, self.stderr = code, stdout, stderr
        self.results, self.terminal = results, terminal
        self.facts = facts


class Want:
    """An expectation of a row: the text the document shows, and the test (None for a row that
    another file tests: the text only documents it)."""

    def __init__(self, text, test=None):
        self.text, self.test = text, test


def shown(data):
    """Bytes as the document shows them: each line in code, its line end named."""
    if data == b"":
        return "nothing"
    pieces = []
    for line in data.decode("utf-8").splitlines(True):
        end = "CR LF" if line.endswith("\r\n") else "LF" if line.endswith("\n") else ""
        pieces.append(("`%s` %s" % (line.rstrip("\r\n"), end)).strip())
    return "<br>".join(pieces)


def exactly(data, text=None):
    return Want(text or shown(data), lambda value, outcome: value == data)


NOTHING = exactly(b"")
NO_FILE = Want("none", lambda value, outcome: value is None)
CLOSED = Want("— (closed: nothing reaches the test)",
              lambda value, outcome: value in (None, b""))
NO_TERMINAL = Want("— (pipes)", lambda value, outcome: value is None)
TERMINAL_LINE = Want("on the terminal: no run-time error line",
                     lambda value, outcome: value is not None and RUNTIME_ERROR not in value)
TERMINAL_QUIET = Want("on the terminal: no line of natspline's",
                      lambda value, outcome: value is not None and b"natspline:" not in value)
RESTORED = Want("modes as before the run (tcgetattr and `stty -a`), the cursor shown",
                lambda value, outcome: value == {"modes": True, "stty": True, "cursor": True})
NAMES_NOT_TAKEN = Want("none: the names were not taken yet",
                       lambda value, outcome: value is None and outcome.facts["made"] == [])


def fact(text, name, test=lambda value: bool(value)):
    """A Want on one of the outcome's facts."""
    return Want(text, lambda value, outcome: test(outcome.facts.get(name)))


def results_are(text, name):
    """The results file equals the bytes the case found for `name` (a reference run's report, a
    part of it)."""
    return Want(text, lambda value, outcome: value is not None
                and value == outcome.facts.get(name))


Fault = namedtuple("Fault", "fault how code stdout stderr results terminal also tested_in run")


def elsewhere(fault, how, code, stdout, stderr, results, terminal, also, *cases):
    """A row another test file runs: cases are (file, names...) whose names stand in its source as
    a case or table name ("...") or a function (def ...)."""
    want = lambda item: item if isinstance(item, Want) else Want(item)  # noqa: E731
    return Fault(fault, how, code, want(stdout), want(stderr), want(results), want(terminal),
                 [want(a) for a in also], list(cases), None)


# === Runs =========================================================================================

def write_all(stream, pieces, record):
    """Writes the pieces (bytes, or a pause in seconds) and closes the stream; record gets
    ("done", bytes) or ("EPIPE", bytes written before)."""
    sent = 0
    try:
        for piece in pieces:
            if isinstance(piece, (int, float)):
                time.sleep(piece)
                continue
            stream.write(piece)
            stream.flush()
            sent += len(piece)
        stream.close()
        record.append(("done", sent))
    except BrokenPipeError:
        record.append(("EPIPE", sent))
    except (OSError, ValueError) as error:
        record.append((repr(error), sent))


def launch(work, arguments, stdin=b"", stdout=subprocess.PIPE, preexec_fn=None, wrapper=(),
           timeout=RUN_TIMEOUT, while_running=None):
    """One run of the program in a session of its own, in the case's folder, its standard error
    on a pipe. stdin: bytes or an iterable of pieces (written by a thread, then closed), or a file
    descriptor or subprocess.DEVNULL; stdout: a pipe (read) or a descriptor. Returns the exit
    code, standard output (None unless a pipe), standard error and how the writer ended."""
    streamed = not isinstance(stdin, int)
    process = subprocess.Popen(
        list(wrapper) + [PROGRAM] + list(arguments), cwd=work.path,
        stdin=subprocess.PIPE if streamed else stdin, stdout=stdout, stderr=subprocess.PIPE,
        env=environment(), start_new_session=True, preexec_fn=preexec_fn)
    threads, record, output = [], [], {}

    def drain(name, stream):
        output[name] = stream.read()
        stream.close()
    if streamed:
        pieces = [stdin] if isinstance(stdin, bytes) else stdin
        threads.append(threading.Thread(target=write_all, args=(process.stdin, pieces, record)))
    for name in ("stdout", "stderr"):
        stream = getattr(process, name)
        if stream is not None:
            threads.append(threading.Thread(target=drain, args=(name, stream)))
    for thread in threads:
        thread.daemon = True
        thread.start()
    try:
        if while_running is not None:
            while_running(process)
        try:
            code = process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)
    finally:
        kill_group(process)
        for thread in threads:
            thread.join(5)
        if process.stdin is not None and not process.stdin.closed:
            try:
                process.stdin.close()
            except OSError:
                pass
    return code, output.get("stdout"), output.get("stderr"), (record[0] if record else None)


def results_of(work, name):
    if name is None:
        return None
    path = work.path / name
    return path.read_bytes() if path.is_file() else None


def folder(**files):
    """The case's own folder with nodes.dat (the arc) and points.txt (two abscissae)."""
    work = Workdir(prefix="spline-faults-")
    work.write("nodes.dat", ARC)
    work.write("points.txt", POINTS)
    for name, data in files.items():
        work.write(name, data)
    return work


def piped_run(arguments, files=None, results="r.txt", **options):
    """A run in a fresh folder; the outcome with the folder's names (besides the files made for
    it) and whether nodes.dat stayed as it was."""
    with folder(**(files or {})) as work:
        before = work.names()
        data = work.read("nodes.dat")
        code, stdout, stderr, fed = launch(work, arguments, **options)
        return Outcome(code, stdout, stderr, results_of(work, results),
                       made=sorted(set(work.names()) - set(before)),
                       intact=work.read("nodes.dat") == data, fed=fed)


def closing(*descriptors, limits=()):
    """A preexec_fn that closes the descriptors and sets the limits (resource, value)."""
    def prepare():
        for fd in descriptors:
            os.close(fd)
        for which, value in limits:
            resource.setrlimit(which, (value, value))
    return prepare


NOTHING_MADE = fact("no file made", "made", lambda made: made == [])
INPUT_INTACT = fact("nodes.dat unchanged", "intact")


# --- A tmpfs of the case's own -------------------------------------------------------------------

class Tmpfs:
    """A tmpfs mounted on a new folder inside the case's folder (root only; the case is skipped
    otherwise, or when the mount fails), unmounted on leaving."""

    def __init__(self, work, name, options):
        if os.geteuid() != 0:
            raise Skipped("not root (uid %d): the case needs a tmpfs of its own, and only root "
                          "can mount one" % os.geteuid())
        self.path = work.path / name
        self.path.mkdir()
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(self.path)],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise Skipped("mount -t tmpfs -o %s failed: %s" % (options, done.stderr.strip()))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if subprocess.run(["umount", str(self.path)], capture_output=True).returncode != 0:
            subprocess.run(["umount", "-l", str(self.path)], capture_output=True)

    def free(self):
        info = os.statvfs(self.path)
        return info.f_bavail * info.f_frsize


REPORTS = {}


def complete_report(nodes):
    """The results file of a run of the nodes with nothing in its way."""
    if nodes not in REPORTS:
        with folder(**{"big.dat": nodes}) as work:
            code, _, stderr, _ = launch(work, ["big.dat", "whole.txt"], stdin=subprocess.DEVNULL)
            check(code == EXIT_NORMAL, "the run without a fault ends with 0 (%s, %r)"
                  % (code, stderr))
            REPORTS[nodes] = work.read("whole.txt")
    return REPORTS[nodes]


def disk_fills_up():
    whole = complete_report(FULL_TABLE)
    with folder(**{"big.dat": FULL_TABLE}) as work:
        with Tmpfs(work, "disk", "size=%d" % DISK_SIZE) as disk:
            filler = disk.free() - DISK_FREE
            check(filler >= 0, "the tmpfs has %d bytes free" % disk.free())
            (disk.path / "filler").write_bytes(b"\0" * filler)
            free = disk.free()
            check(free == DISK_FREE and len(whole) > free,
                  "%d bytes free for a report of %d" % (free, len(whole)))
            code, stdout, stderr, _ = launch(work, ["big.dat", "disk/r.txt"],
                                             stdin=subprocess.DEVNULL)
            results = results_of(work, "disk/r.txt")
        return Outcome(code, stdout, stderr, results, part=whole[:free])


def file_size_limit():
    whole = complete_report(FULL_TABLE)
    outcome = piped_run(["big.dat", "r.txt"], {"big.dat": FULL_TABLE}, stdin=subprocess.DEVNULL,
                        preexec_fn=closing(limits=[(resource.RLIMIT_FSIZE, FILE_SIZE_LIMIT)]))
    outcome.facts["part"] = whole[:FILE_SIZE_LIMIT]
    return outcome


def read_only_folder():
    with folder() as work:
        with Tmpfs(work, "ro", "ro,size=%d" % DISK_SIZE):
            code, stdout, stderr, _ = launch(work, ["nodes.dat", "ro/r.txt"],
                                             stdin=subprocess.DEVNULL)
            results = results_of(work, "ro/r.txt")
            empty = os.listdir(work.path / "ro") == []
        return Outcome(code, stdout, stderr, results, empty=empty)


# --- The standard streams ------------------------------------------------------------------------

def with_stdout(target):
    """A run whose standard output is /dev/full, or a pipe whose reader has gone."""
    def run(arguments, **options):
        if target == "/dev/full":
            with open("/dev/full", "wb") as full:
                return piped_run(arguments, stdin=subprocess.DEVNULL, stdout=full.fileno(),
                                 **options)
        reader, writer = os.pipe()
        os.close(reader)
        try:
            return piped_run(arguments, stdin=subprocess.DEVNULL, stdout=writer, **options)
        finally:
            os.close(writer)
    return run


APPENDED_NOTHING = Want("— (the input data file: no run-time error line is appended to it)",
                        lambda value, outcome: outcome.facts.get("intact") is True)


def appending_to_input(arguments, files=None, results="r.txt"):
    """A run whose standard output appends to its own input data file (`>> nodes.dat`)."""
    with folder(**(files or {})) as work:
        before = work.names()
        data = work.read("nodes.dat")
        with open(work.path / "nodes.dat", "ab") as output:
            code, _, stderr, fed = launch(work, arguments, stdin=subprocess.DEVNULL,
                                          stdout=output.fileno())
        return Outcome(code, None, stderr, results_of(work, results),
                       made=sorted(set(work.names()) - set(before)),
                       intact=work.read("nodes.dat") == data, fed=fed)


# --- A terminal of the case's own ----------------------------------------------------------------

def terminal_state(run):
    """After finish(): the modes against those of before, and the cursor shown at the end."""
    hidden = run.output.rfind(b"\x1b[?25l")
    return {"modes": run.modes_after == run.modes_before,
            "stty": run.stty_after == run.stty_before,
            "cursor": run.output.rfind(SHOW_CURSOR) > hidden}


def signal_in_dialogue(signal_number):
    def run():
        with Workdir(prefix="spline-faults-", nodes=SAMPLE_NODES) as work:
            pty = PtyRun(PROGRAM, work.path)
            try:
                check(pty.read_until(TITLE_SCREEN_DRAWN), "the title screen is drawn")
                pty.send(b"\r")
                check(pty.read_until(FIRST_FIELD_READY), "the first prompt is shown")
                pty.send(b"nod")  # half a name typed
                pty.pump(0.1)
                pty.process.send_signal(signal_number)
                code = pty.finish(timeout=RUN_TIMEOUT)
            finally:
                pty.close()
            return Outcome(code, pty.output, pty.output, None, terminal_state(pty),
                           made=sorted(set(work.names()) - {"nodes.dat"}))
    return run


def crash_in_dialogue(signal_number):
    """signal_in_dialogue with no core file written (RLIMIT_CORE 0 for the run)."""
    def run():
        soft, hard = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (0, hard))  # the program inherits it
        try:
            return signal_in_dialogue(signal_number)()
        finally:
            resource.setrlimit(resource.RLIMIT_CORE, (soft, hard))
    return run


class EndedBy(int):
    """The end of a process that a signal ended: the negative return code of subprocess, shown by
    the signal's name."""

    def __new__(cls, signal_number):
        return super().__new__(cls, -signal_number)

    def __str__(self):
        return "ended by %s" % signal.Signals(-self).name


def signal_in_key_wait(signal_number):
    def run():
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                raise Skipped("%s is not installed: no X server of the test's own" % tool)
        e2e_ends.PROGRAM = PROGRAM
        reference = e2e_ends.headless_results()
        with Xvfb() as server, Workdir(prefix="spline-faults-", nodes=SAMPLE_NODES) as work:
            env = environment(DISPLAY=server.display)
            pty = PtyRun(PROGRAM, work.path, env)
            try:
                type_answers(pty)
                e2e_ends.wait_for_window(pty, env)
                pty.process.send_signal(signal_number)
                code = pty.finish(timeout=RUN_TIMEOUT)
            finally:
                pty.close()
            return Outcome(code, pty.output, pty.output, results_of(work, "res.txt"),
                           terminal_state(pty), whole=reference)
    return run


# --- Inputs that are not plain files -------------------------------------------------------------

def socket_input():
    """The input a Unix socket with a listener: open() refuses it with the system's ENXIO."""
    import socket
    with folder() as work, socket.socket(socket.AF_UNIX) as listener:
        listener.bind(str(work.path / "in.sock"))
        listener.listen()
        before = work.names()
        code, stdout, stderr, fed = launch(work, ["in.sock", "r.txt"], stdin=subprocess.DEVNULL)
        return Outcome(code, stdout, stderr, results_of(work, "r.txt"),
                       made=sorted(set(work.names()) - set(before)), fed=fed)


def fifo_input():
    """The input a FIFO: a writer opens it, writes the first node, pauses, writes the rest."""
    with folder() as work:
        fifo = work.path / "in.fifo"
        os.mkfifo(fifo)
        record = []

        def writer():
            with open(fifo, "wb") as stream:
                write_all(stream, [ARC[:5], 0.3, ARC[5:]], record)
        thread = threading.Thread(target=writer, daemon=True)
        thread.start()
        try:
            code, stdout, stderr, _ = launch(work, ["in.fifo", "r.txt"], stdin=subprocess.DEVNULL)
        finally:
            if thread.is_alive():  # the program never opened it: release the writer's open
                os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
            thread.join(5)
        return Outcome(code, stdout, stderr, results_of(work, "r.txt"), fed=record[:1])


def blanks_then_nodes():
    block = b" " * 65536
    for _ in range(STREAM_SIZE // len(block)):
        yield block
    yield LINE


def endless_node_lines():
    """100 MB of node lines, 1000 at a time."""
    sent, k = 0, 0
    while sent < STREAM_SIZE:
        piece = b"".join(b"%d %d\n" % (i, i) for i in range(k, k + 1000))
        k += 1000
        sent += len(piece)
        yield piece


def peak_watch(record):
    """Without GNU time: the largest VmHWM of /proc/PID/status seen while the run goes."""
    def watch(process):
        def sample():
            while process.poll() is None:
                try:
                    for line in Path("/proc/%d/status" % process.pid).read_text().splitlines():
                        if line.startswith("VmHWM:"):
                            record.append(int(line.split()[1]))
                except (OSError, ValueError):
                    pass
                time.sleep(0.005)
        threading.Thread(target=sample, daemon=True).start()
    return watch


def stream_through_pipe(pieces, measure):
    """`natspline - r.txt` with the pieces on standard input; with measure, the program's peak
    resident set in KiB (by GNU time, whose own child the program is: a child's peak counts the
    memory of the process it was forked from, and Python's would swamp the program's)."""
    def run():
        with folder() as work:
            wrapper, watch, peaks = (), None, []
            timer = shutil.which("time")  # GNU time: the program is its child, not Python's
            if measure and timer is not None:
                wrapper = (timer, "-f", "%M", "-o", work.file("peak.txt"))
            elif measure:
                watch = peak_watch(peaks)
            code, stdout, stderr, fed = launch(work, ["-", "r.txt"], stdin=pieces(),
                                               wrapper=wrapper, while_running=watch)
            if wrapper and work.exists("peak.txt"):
                peaks.append(int(work.read("peak.txt").split()[-1]))
            return Outcome(code, stdout, stderr, results_of(work, "r.txt"), fed=fed,
                           peak=max(peaks) if peaks else None)
    return run


# === The table ====================================================================================

FAULTS = [
    # --- The results file cannot be written whole -----------------------------------------------
    Fault("the disk fills up in the middle of the results file",
          "a tmpfs of %d KiB mounted in the case's folder, a filler file leaving %d bytes free; "
          "`natspline big.dat disk/r.txt` with %d nodes (a report of about 16.8 KB)"
          % (DISK_SIZE // 1024, DISK_FREE, MAX_NODES),
          RUNTIME_DISK_WRITE, exactly(legacy_line(101, PLACE_WRITE_LINE)),
          exactly(diagnostic("cannot write 'disk/r.txt': No space left on device "
                             "(run-time error 101)")),
          results_are("the complete report's first %d bytes: all the disk took" % DISK_FREE,
                      "part"),
          NO_TERMINAL, [], None, disk_fills_up),
    Fault("a file-size limit",
          "RLIMIT_FSIZE of %d bytes (`ulimit -f`); `natspline big.dat r.txt` with %d nodes"
          % (FILE_SIZE_LIMIT, MAX_NODES),
          RUNTIME_DISK_WRITE, exactly(legacy_line(101, PLACE_WRITE_LINE)),
          exactly(diagnostic("cannot write 'r.txt': File too large (run-time error 101)")),
          results_are("the complete report's first %d bytes (SIGXFSZ is ignored)"
                      % FILE_SIZE_LIMIT, "part"),
          NO_TERMINAL, [], None, file_size_limit),
    elsewhere("the results file on a full device",
              "RESULTS a symbolic link to /dev/full", RUNTIME_DISK_WRITE,
              shown(legacy_line(101, PLACE_FLUSH_RESULTS)),
              shown(diagnostic("cannot write 'results.txt': No space left on device "
                               "(run-time error 101)")),
              "the link stays a link", NO_TERMINAL.text, ["nodes.dat unchanged"],
              ("e2e_pipe.py", "error 101: results to /dev/full through a symbolic link")),
    # --- The results file cannot be made --------------------------------------------------------
    Fault("the results file in a read-only folder",
          "a tmpfs mounted read-only (`-o ro`) in the case's folder; `natspline nodes.dat ro/r.txt`",
          RUNTIME_ACCESS_DENIED, exactly(legacy_line(5, PLACE_CREATE_RESULTS)),
          exactly(diagnostic("cannot create 'ro/r.txt': Read-only file system "
                             "(run-time error 005)")),
          NO_FILE, NO_TERMINAL, [fact("nothing in the read-only folder", "empty")], None,
          read_only_folder),
    elsewhere("the results file in a missing folder",
              "RESULTS `nodir/r.txt`", RUNTIME_PATH_NOT_FOUND,
              shown(legacy_line(3, PLACE_CREATE_RESULTS)),
              shown(diagnostic("cannot create 'nodir/r.txt': No such file or directory "
                               "(run-time error 003)")),
              "none", NO_TERMINAL.text, ["no file made"],
              ("e2e_pipe.py", "error 3", "results in a missing directory"),
              ("e2e_command_line.py", "RESULTS in a missing folder")),
    elsewhere("a read-only results file",
              "an existing results file of mode 0444, the program run as nobody",
              RUNTIME_ACCESS_DENIED, shown(legacy_line(5, PLACE_CREATE_RESULTS)),
              "one diagnostic line: `Permission denied`", "kept as it was", NO_TERMINAL.text, [],
              ("e2e_pipe.py", "error 5: read-only results file keeps its content"),
              ("e2e_command_line.py",
               "command line: a read-only RESULTS file (as a user without override rights)")),
    elsewhere("no file descriptor left for the results file",
              "RLIMIT_NOFILE of 4: the input takes descriptor 3", RUNTIME_TOO_MANY_OPEN_FILES,
              shown(legacy_line(4, PLACE_CREATE_RESULTS)),
              shown(diagnostic("cannot create 'r.txt': Too many open files (run-time error 004)")),
              "none", NO_TERMINAL.text, ["no file made"],
              ("e2e_pipe.py", "error 4: no file descriptor left to create the results file")),
    Fault("no file descriptor left for the input",
          "RLIMIT_NOFILE of 3 and standard input closed: the dynamic loader works in descriptor "
          "0, the start-up puts /dev/null there, nothing is left for the input; "
          "`natspline nodes.dat r.txt`",
          RUNTIME_TOO_MANY_OPEN_FILES, exactly(legacy_line(4, PLACE_OPEN_INPUT)),
          exactly(diagnostic("cannot open 'nodes.dat': Too many open files (run-time error 004)")),
          NO_FILE, NO_TERMINAL, [NOTHING_MADE],
          None, lambda: piped_run(["nodes.dat", "r.txt"], stdin=subprocess.DEVNULL,
                                  preexec_fn=closing(0, limits=[(resource.RLIMIT_NOFILE, 3)]))),
    Fault("the results name is the input data file by another spelling",
          "`natspline nodes.dat ./nodes.dat`",
          RUNTIME_ACCESS_DENIED, exactly(legacy_line(5, PLACE_CREATE_RESULTS)),
          exactly(diagnostic("'./nodes.dat' is the input data file itself: it is not emptied "
                             "(run-time error 005)")),
          Want("not made: the input data file is not emptied", lambda value, outcome: True),
          NO_TERMINAL, [INPUT_INTACT, NOTHING_MADE], None,
          lambda: piped_run(["nodes.dat", "./nodes.dat"], results=None,
                            stdin=subprocess.DEVNULL)),
    Fault("the standard output appends to the input data file",
          "`natspline nodes.dat >> nodes.dat` (the report for standard output)",
          RUNTIME_ACCESS_DENIED,
          APPENDED_NOTHING,
          exactly(diagnostic("'(standard output)' is the input data file itself: it is not "
                             "emptied (run-time error 005)")),
          NO_FILE, NO_TERMINAL, [INPUT_INTACT, NOTHING_MADE], None,
          lambda: appending_to_input(["nodes.dat"], results=None)),
    Fault("a run-time error while the standard output appends to the input data file",
          "`natspline nodes.dat r.txt >> nodes.dat`, nodes.dat: `0 0`, `1,5 1`",
          106, APPENDED_NOTHING,
          exactly(diagnostic("nodes.dat:2:1: '1,5' is not a number: the decimal mark is a point "
                             "(printf, awk and seq write commas in a Russian locale; run them "
                             "with LC_NUMERIC=C) (run-time error 106)")),
          exactly(node_rows(1), "the title and the first node row"), NO_TERMINAL,
          [INPUT_INTACT], None,
          lambda: appending_to_input(["nodes.dat", "r.txt"], {"nodes.dat": b"0 0\r\n1,5 1\r\n"})),
    elsewhere("the results name is the input data file, in the dialogue",
              "the typed results name `nodes.dat`, `./nodes.dat`, through the parent folder, a "
              "hard link, a symbolic link", RUNTIME_ACCESS_DENIED,
              shown(legacy_line(5, PLACE_CREATE_RESULTS)),
              "one diagnostic line: `… is the input data file itself: it is not emptied`",
              "not made", NO_TERMINAL.text, ["nodes.dat unchanged"],
              ("e2e_pipe.py", "error 5: results name is the input data file")),
    # --- The standard streams -------------------------------------------------------------------
    Fault("the standard input closed when the nodes are read from it",
          "`natspline - r.txt` with descriptor 0 closed",
          RUNTIME_DISK_READ, exactly(legacy_line(100, PLACE_END_OF_FILE)),
          exactly(diagnostic("cannot read '(standard input)': Bad file descriptor "
                             "(run-time error 100)")),
          exactly(TITLE_ONLY, "the title line and the empty line after it"), NO_TERMINAL, [],
          None, lambda: piped_run(["-", "r.txt"], stdin=subprocess.DEVNULL,
                                  preexec_fn=closing(0))),
    Fault("the standard output closed",
          "`natspline nodes.dat` (the report for standard output) with descriptor 1 closed",
          RUNTIME_DISK_WRITE, CLOSED,
          exactly(diagnostic("cannot write '(standard output)': Bad file descriptor "
                             "(run-time error 101)")),
          NO_FILE, NO_TERMINAL, [NOTHING_MADE],
          None, lambda: piped_run(["nodes.dat"], stdin=subprocess.DEVNULL,
                                  preexec_fn=closing(1))),
    Fault("the standard output full",
          "`natspline nodes.dat` with /dev/full as standard output",
          RUNTIME_DISK_WRITE, Want("— (/dev/full keeps nothing)", lambda value, outcome: True),
          exactly(diagnostic("cannot write '(standard output)': No space left on device "
                             "(run-time error 101)")),
          NO_FILE, NO_TERMINAL, [NOTHING_MADE],
          None, lambda: with_stdout("/dev/full")(["nodes.dat"])),
    Fault("a run-time error line that cannot be written",
          "`natspline absent.dat r.txt` with descriptor 1 closed",
          RUNTIME_FILE_NOT_FOUND, CLOSED,
          exactly(diagnostic("cannot open 'absent.dat': No such file or directory "
                             "(run-time error 002)")),
          NO_FILE, NO_TERMINAL, [NOTHING_MADE],
          None, lambda: piped_run(["absent.dat", "r.txt"], stdin=subprocess.DEVNULL,
                                  preexec_fn=closing(1))),
    # --- SIGPIPE --------------------------------------------------------------------------------
    Fault("--eval output to a pipe whose reader has gone",
          "`natspline --eval points.txt nodes.dat r.txt`, standard output a pipe whose read end "
          "was closed before the start",
          EXIT_SIGNAL_BASE + signal.SIGPIPE, CLOSED, NOTHING,
          exactly(fixture("arc.txt"), "complete: the report is written before the points"),
          NO_TERMINAL, [], None,
          lambda: with_stdout("pipe")(["--eval", "points.txt", "nodes.dat", "r.txt"])),
    elsewhere("the report to a pipe whose reader has gone",
              "the dialogue's answers piped in, the results name empty (standard output), the "
              "read end of standard output closed", EXIT_SIGNAL_BASE + signal.SIGPIPE,
              "— (closed)", "no run-time error line, no graphics line",
              "— (the report was for standard output)", NO_TERMINAL.text, [],
              ("e2e_ends.py",
               "SIGPIPE: the report on standard output after its reader has gone")),
    # --- Signals on a terminal of the test's own ------------------------------------------------
    Fault("SIGHUP during the dialogue",
          "the program on a pseudo-terminal of the test's own, half a name typed at the first "
          "prompt; SIGHUP to it",
          EXIT_SIGNAL_BASE + signal.SIGHUP, TERMINAL_LINE, TERMINAL_QUIET, NAMES_NOT_TAKEN,
          RESTORED, [], None, signal_in_dialogue(signal.SIGHUP)),
    elsewhere("SIGTERM during the dialogue",
              "the program on a pseudo-terminal of the test's own, at the first prompt; SIGTERM",
              EXIT_SIGNAL_BASE + signal.SIGTERM, TERMINAL_LINE.text, TERMINAL_QUIET.text,
              "none", RESTORED.text, [], ("e2e_terminal.py", "test_signals")),
    # Signals with no meaning of their own for the run end it as SIGTERM does.
    *[Fault("%s during the dialogue" % signal.Signals(number).name,
            "as for SIGHUP; %s to it%s" % (signal.Signals(number).name, why),
            EXIT_SIGNAL_BASE + number, TERMINAL_LINE, TERMINAL_QUIET, NAMES_NOT_TAKEN, RESTORED,
            [], None, signal_in_dialogue(number))
      for number, why in ((signal.SIGUSR1, ""), (signal.SIGUSR2, ""),
                          (signal.SIGALRM, ""),
                          (signal.SIGVTALRM, ""), (signal.SIGPROF, ""),
                          (signal.SIGXCPU, ", as a CPU-time soft limit (`ulimit -t`) does"))],
    # A crash ends the process by its signal, as the default action does, the terminal given back.
    *[Fault("%s during the dialogue" % signal.Signals(number).name,
            "as for SIGHUP; %s to it, RLIMIT_CORE 0 (no core file)" % signal.Signals(number).name,
            EndedBy(number), TERMINAL_LINE, TERMINAL_QUIET, NAMES_NOT_TAKEN, RESTORED, [], None,
            crash_in_dialogue(number))
      for number in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                     signal.SIGABRT)],
    elsewhere("the terminal hung up during the dialogue",
              "the pseudo-terminal's master closed at the first prompt",
              EXIT_SIGNAL_BASE + signal.SIGHUP, "— (the terminal is gone)", "—", "none",
              "— (gone)", [], ("e2e_terminal.py", "test_hang_up")),
    Fault("SIGHUP during the key wait",
          "an Xvfb of the test's own, the dialogue on a pseudo-terminal of the test's own, the "
          "plot's window open and waiting for a key; SIGHUP to the program",
          EXIT_SIGNAL_BASE + signal.SIGHUP, TERMINAL_LINE, TERMINAL_QUIET,
          results_are("complete on disk: the headless run's", "whole"),
          RESTORED, [], None, signal_in_key_wait(signal.SIGHUP)),
    Fault("SIGTERM during the key wait",
          "as above; SIGTERM to the program",
          EXIT_SIGNAL_BASE + signal.SIGTERM, TERMINAL_LINE, TERMINAL_QUIET,
          results_are("complete on disk: the headless run's", "whole"),
          RESTORED, [], None, signal_in_key_wait(signal.SIGTERM)),
    elsewhere("the display lost during the key wait",
              "the Xvfb killed (SIGKILL, SIGTERM) while the window waits for a key",
              EXIT_DISPLAY_LOST, "— (the terminal)",
              "on the terminal: `natspline: the display was lost during the plot; the results file "
              "is complete`", "complete: the headless run's",
              "modes as before the run (tcgetattr and `stty -a`)", [],
              ("e2e_ends.py", "display lost during the key wait")),
    # --- Inputs that are not plain files --------------------------------------------------------
    Fault("the input a FIFO",
          "`natspline in.fifo r.txt`; a writer opens the FIFO, writes the first node, pauses 0.3 s, "
          "writes two more",
          EXIT_NORMAL, NOTHING, NOTHING,
          exactly(fixture("arc.txt"), "complete: the report of the three nodes"),
          NO_TERMINAL, [fact("the writer wrote every byte", "fed",
                             lambda fed: fed == [("done", len(ARC))])],
          None, fifo_input),
    Fault("the input a Unix socket (a system error without a number of its own)",
          "`natspline in.sock r.txt`, a listener on in.sock: the system's own error number passes "
          "through (ENXIO, 6)",
          6, exactly(legacy_line(6, PLACE_OPEN_INPUT)),
          exactly(diagnostic("cannot open 'in.sock': No such device or address "
                             "(run-time error 006)")),
          NO_FILE, NO_TERMINAL, [NOTHING_MADE], None, socket_input),
    elsewhere("the input a folder",
              "INPUT or the typed input name a folder", RUNTIME_ACCESS_DENIED,
              shown(legacy_line(5, PLACE_OPEN_INPUT)),
              shown(diagnostic("cannot open 'sub': Is a directory (run-time error 005)")),
              "none", NO_TERMINAL.text, ["no file made"],
              ("e2e_pipe.py", "error 5", "input name is a directory"),
              ("e2e_command_line.py", "INPUT a folder")),
    elsewhere("the input endless: /dev/zero, NUL bytes on a pipe",
              "the typed input name `/dev/zero` or empty (standard input fed NUL bytes); SIGTERM "
              "while loading", EXIT_SIGNAL_BASE + signal.SIGTERM, "nothing",
              "no run-time error line", "the title line and the empty line after it",
              NO_TERMINAL.text, [], ("e2e_ends.py", "SIGTERM while reading endless NUL bytes")),
    Fault("100 MB of blanks before two nodes",
          "`natspline - r.txt`; a thread writes 100 MiB of spaces, then two nodes, into the pipe "
          "(nothing of it on disk)",
          EXIT_NORMAL, NOTHING, NOTHING,
          exactly(fixture("line.txt"), "complete: the report of the two nodes"), NO_TERMINAL,
          [fact("the program's peak resident set under %d MiB (GNU time)"
                % (PEAK_LIMIT_KIB // 1024), "peak",
                lambda peak: peak is not None and peak < PEAK_LIMIT_KIB),
           fact("the writer wrote every byte", "fed",
                lambda fed: fed == ("done", STREAM_SIZE + len(LINE)))],
          None, stream_through_pipe(blanks_then_nodes, measure=True)),
    Fault("100 MB of node lines through a pipe",
          "`natspline - r.txt`; a thread writes node lines `k k` into the pipe, up to 100 MiB",
          EXIT_TOO_MANY_NODES, NOTHING,
          exactly((TOO_MANY_NODES_LINE + "\n").encode() +
                  diagnostic("(standard input):102: a 102nd node: at most 101 nodes are read; "
                             "the results file holds the first 101")),
          exactly(node_rows(MAX_NODES), "the title and the %d node rows" % MAX_NODES),
          NO_TERMINAL,
          [fact("the writer gets EPIPE long before 100 MiB", "fed",
                lambda fed: fed is not None and fed[0] == "EPIPE" and fed[1] < MEBIBYTE)],
          None, stream_through_pipe(endless_node_lines, measure=False)),
]


# === The cases ====================================================================================

CASES = Cases()


def shown_value(value):
    if value is None:
        return "none"
    if isinstance(value, bytes):
        return repr(value[:300]) + (" (%d bytes)" % len(value) if len(value) > 300 else "")
    return repr(value)


def check_fault(row):
    outcome = row.run()
    expect(outcome.code == row.code, "exit code %d (got %s)" % (row.code, outcome.code))
    for column, want, value in (("standard output", row.stdout, outcome.stdout),
                                ("standard error", row.stderr, outcome.stderr),
                                ("results file", row.results, outcome.results),
                                ("terminal", row.terminal, outcome.terminal)):
        expect(want.test(value, outcome), "%s: %s" % (column, want.text),
               ["got " + shown_value(value)])
    for want in row.also:
        expect(want.test(None, outcome), want.text, ["facts: %r" % outcome.facts])


for _row in FAULTS:
    if _row.run is not None:
        CASES.add("fault: " + _row.fault, lambda row=_row: check_fault(row))


# The ends of natspline.exe on the Windows console, with what the test under wine checks; a row
# no test runs says why. Each row: the end, how the test makes it, the exit code, the console
# afterwards, what else is checked, and the cases that run it (file, names...), none for a row
# that only real Windows shows.
WindowsEnd = namedtuple("WindowsEnd", "end how code console also tested_in")

WINDOWS_ENDS = [
    WindowsEnd("Ctrl-C at a prompt",
               "wine's console in a tmux pane of the test's own: Enter at the title screen, `аб` "
               "typed at the first prompt, then `send-keys C-c` (a key, 3, since the console's "
               "own processing of Ctrl-C is off); and natspline.exe a child on its parent's "
               "console (a pseudo-terminal of the test's own), Enter and Ctrl-C given to it as "
               "input records",
               str(EXIT_BREAK),
               "the pane: the prompt screen stays, the shell's row below it in the terminal's "
               "default colours (SGR 39/49), the cursor shown, `stty -a` as before the run; the "
               "parent: input mode, output mode, colours and cursor as before the run",
               "no file made; the console raw during the run",
               [("e2e_wine_console.py", "Ctrl-C at a prompt on wine's console"),
                ("platform/windows/last_nets_windows_test.cc",
                 "WindowsConsoleEnd.CtrlCAtThePromptEndsWith255AndGivesTheConsoleBack")]),
    WindowsEnd("Ctrl-Break at a prompt",
               "not run: under wine 8 GenerateConsoleCtrlEvent fails on its console "
               "(ERROR_INVALID_HANDLE), and the pane's keys reach it as characters; on Windows "
               "CTRL_BREAK_EVENT reaches the control handler, which notes Ctrl-Break as the "
               "Ctrl-C key does",
               str(EXIT_BREAK), "as for Ctrl-C", "—", []),
    WindowsEnd("the console's window closed",
               "not run under wine: its console on a terminal has no window to close; on "
               "Windows the close button while natspline.exe runs (CTRL_CLOSE_EVENT to its "
               "control handler, which keeps the close waiting up to 4 s while the run ends)",
               str(EXIT_CONSOLE_CLOSED), "— (the console is going)",
               "what was written is handed over", []),
    WindowsEnd("a crash (an exception nobody handles) with the console raw",
               "the test program run again as a child on its parent's console (a "
               "pseudo-terminal of the test's own under wine), with the crash net installed; "
               "it opens the console as the dialogue does (raw input), sets another output "
               "mode, yellow on blue and a hidden cursor, and writes through a null pointer",
               "the exception's own code: 0xC0000005 (an access violation)",
               "input mode, output mode, colours and cursor as before the child ran",
               "the same child without the crash net leaves the console raw, yellow on blue, "
               "the cursor hidden (so the check can fail)",
               [("platform/windows/last_nets_windows_test.cc",
                 "WindowsCrashNet.AccessViolationAtARawConsole")]),
]


@CASES.case("the cases named in \"tested in\" are there")
def named_cases_exist():
    rows = [(row.fault, row.tested_in) for row in FAULTS]
    rows += [(row.end, row.tested_in) for row in WINDOWS_ENDS]
    for fault, tested_in in rows:
        for file_name, *names in tested_in or []:
            path = TESTS.parent / file_name if "/" in file_name else TESTS / file_name
            check(path.is_file(), "%s: no such test file %s" % (fault, file_name))
            source = path.read_text()
            for name in names:
                # A GoogleTest case is named Suite.Name and stands as TEST(Suite, Name).
                test = "TEST(%s)" % name.replace(".", ", ")
                expect('"%s"' % name in source or "def %s(" % name in source or test in source,
                       "%s names a case of %s: %s" % (fault, file_name, name))


@CASES.case("docs/faults.md is the table this file prints")
def document_up_to_date():
    wanted = markdown()
    actual = DOC.read_text() if DOC.is_file() else ""
    if actual != wanted:
        diff = list(difflib.unified_diff(actual.splitlines(), wanted.splitlines(),
                                         "docs/faults.md", "e2e_faults.py --markdown",
                                         lineterm="", n=0))
        raise Failure("docs/faults.md differs from the table (write it with "
                      "tests/e2e_faults.py --markdown > docs/faults.md):\n"
                      + "\n".join(diff[:20]))


# === The document =================================================================================

INTRODUCTION = """\
# Faults from outside a run, and how it ends

Generated from the table `FAULTS` of `tests/e2e_faults.py` by `tests/e2e_faults.py --markdown`;
the test fails when this file differs from what it prints, so write it that way and do not edit
it by hand.

Each row is a fault, how the test makes it, the exit code, the text on standard output (the
run-time error line, CR LF) and on standard error (the diagnostic, LF), the results file
afterwards, the terminal afterwards, and what else is checked. File names are relative to the
run's own folder. A row tested in `e2e_faults.py` is run by that file; any other row names the
case that runs it in another test file, and `e2e_faults.py` checks that the case is still there.
See also the table of ends in `docs/architecture.md`. The ends of `natspline.exe` on the Windows
console, tested under wine where wine can show them, follow in a table of their own.
"""

WINDOWS_INTRODUCTION = """
## The ends on the Windows console

`natspline.exe` on the Windows console (`platform/windows/console_windows.cc`, the last nets in
`platform/windows/last_nets_windows.cc`), generated from the table `WINDOWS_ENDS` of the same file. The
console afterwards is what the test reads of it: under wine through the tmux pane that shows
wine's console, or by the console calls of a process on the same console.
"""

WINDOWS_COLUMNS = ("end", "how the test makes it", "exit", "console afterwards", "also checked",
                   "tested in")

COLUMNS = ("fault", "how the test makes it", "exit", "standard output", "standard error",
           "results file afterwards", "terminal afterwards", "also checked", "tested in")


def cell(text):
    return text.replace("|", "\\|").replace("\n", " ")


def markdown():
    lines = [INTRODUCTION, "| " + " | ".join(COLUMNS) + " |",
             "|" + "---|" * len(COLUMNS)]
    for row in FAULTS:
        tested = ("<br>".join("`%s`: %s" % (file_name, ": ".join(names))
                              for file_name, *names in row.tested_in)
                  if row.tested_in else "`e2e_faults.py`" if row.run is not None
                  else "not run")
        values = (row.fault, row.how, str(row.code), row.stdout.text, row.stderr.text,
                  row.results.text, row.terminal.text,
                  "; ".join(a.text for a in row.also) or "—", tested)
        lines.append("| " + " | ".join(cell(v) for v in values) + " |")
    lines += [WINDOWS_INTRODUCTION, "| " + " | ".join(WINDOWS_COLUMNS) + " |",
              "|" + "---|" * len(WINDOWS_COLUMNS)]
    for row in WINDOWS_ENDS:
        tested = ("<br>".join("`%s`: %s" % (file_name, ": ".join(names))
                              for file_name, *names in row.tested_in)
                  if row.tested_in else "not run (real Windows only)")
        values = (row.end, row.how, row.code, row.console, row.also, tested)
        lines.append("| " + " | ".join(cell(v) for v in values) + " |")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--markdown":
        sys.stdout.write(markdown())
        return 0
    return script_main(__doc__, CASES, globals())


if __name__ == "__main__":
    sys.exit(main())
