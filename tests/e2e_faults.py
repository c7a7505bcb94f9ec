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
    PLACE_END_OF_FILE, PLACE_FLUSH_RESULTS, PLACE_OPEN_INPUT, PLACE_READ_NODE, PLACE_WRITE_LINE, RESULTS_TITLE,
    EXIT_PICTURE_REFUSED, RUN_TIMEOUT, SAMPLE_NODES, SHOW_CURSOR, TITLE_SCREEN_DRAWN,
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


def elsewhere(fault, how, code, stdout, stderr, results, terminal, also, tested_in):
    """A row another test file runs: tested_in are (file, names...) whose names stand in its
    source as a case or table name ("...") or a function (def ...)."""
    want = lambda item: item if isinstance(item, Want) else Want(item)  # noqa: E731
    return Fault(fault, how, code, want(stdout), want(stderr), want(results), want(terminal),
                 [want(a) for a in also], list(tested_in), None)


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


OLD_RESULTS = b"an older report, longer than the new one\r\n" * 2000  # 84 000 bytes
BAD_THIRD_NODE = b"0 0\r\n1 1\r\n2,5 0\r\n"


def over_a_longer_file(nodes):
    """`natspline nodes.dat r.txt` where r.txt held more than the new report: the outcome, with
    the report of the same run into a name that was free ("fresh")."""
    with folder(**{"nodes.dat": nodes}) as work:
        launch(work, ["nodes.dat", "fresh.txt"], stdin=subprocess.DEVNULL)
        fresh = work.read("fresh.txt")
    outcome = piped_run(["nodes.dat", "r.txt"], {"nodes.dat": nodes, "r.txt": OLD_RESULTS},
                        stdin=subprocess.DEVNULL)
    outcome.facts["fresh"] = fresh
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


def into_own_file(arguments, target, stdin_name=None, read_write=False):
    """A run whose standard output appends to (or, read_write, overwrites from its start) a file
    the run reads: the points file of --eval or the input data file. The folder has a symbolic
    link points-link and a hard link hard-points.txt to points.txt; stdin_name a file for the
    standard input. Facts: whether points.txt and nodes.dat stayed as they were, the names made."""
    with folder() as work:
        os.symlink("points.txt", work.file("points-link"))
        os.link(work.file("points.txt"), work.file("hard-points.txt"))
        before = work.names()
        kept = {name: work.read(name) for name in ("points.txt", "nodes.dat")}
        flags = os.O_RDWR if read_write else os.O_WRONLY | os.O_APPEND
        output = os.open(work.file(target), flags)
        stdin = os.open(work.file(stdin_name), os.O_RDONLY) if stdin_name else subprocess.DEVNULL
        try:
            code, _, stderr, _ = launch(work, arguments, stdin=stdin, stdout=output)
        finally:
            os.close(output)
            if stdin_name:
                os.close(stdin)
        return Outcome(code, None, stderr, results_of(work, "r.txt"),
                       made=sorted(set(work.names()) - set(before)),
                       intact=work.read("nodes.dat") == kept["nodes.dat"],
                       points_intact=work.read("points.txt") == kept["points.txt"])


POINTS_INTACT = fact("points.txt byte for byte unchanged", "points_intact")
VALUES_NOT_WRITTEN = Want("— (the file it reads: neither the values nor a run-time error line "
                          "is written into it)",
                          lambda value, outcome: outcome.facts.get("intact") is True
                          and outcome.facts.get("points_intact") is True)


def values_refused(what, name):
    return exactly(diagnostic("'(standard output)' is the %s '%s' itself: the values are not "
                              "written into it (run-time error 005)" % (what, name)))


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


def signal_in_key_wait(signal_number, old_results=None):
    """The signal while the plot's window waits for a key; with old_results, res.txt held them
    before the run, and the fact "waiting" is what it holds while the window waits."""
    def run():
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                raise Skipped("%s is not installed: no X server of the test's own" % tool)
        e2e_ends.PROGRAM = PROGRAM
        reference = e2e_ends.headless_results()
        with Xvfb() as server, Workdir(prefix="spline-faults-", nodes=SAMPLE_NODES) as work:
            env = environment(DISPLAY=server.display)
            if old_results is not None:
                work.write("res.txt", old_results)
            pty = PtyRun(PROGRAM, work.path, env)
            try:
                type_answers(pty)
                e2e_ends.wait_for_window(pty, env)
                waiting = results_of(work, "res.txt")
                pty.process.send_signal(signal_number)
                code = pty.finish(timeout=RUN_TIMEOUT)
            finally:
                pty.close()
            return Outcome(code, pty.output, pty.output, results_of(work, "res.txt"),
                           terminal_state(pty), whole=reference, waiting=waiting)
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
    Fault(fault="the disk fills up in the middle of the results file",
          how="a tmpfs of %d KiB mounted in the case's folder, a filler file leaving %d bytes "
              "free; `natspline big.dat disk/r.txt` with %d nodes (a report of about 16.8 KB)"
              % (DISK_SIZE // 1024, DISK_FREE, MAX_NODES), code=RUNTIME_DISK_WRITE,
          stdout=exactly(legacy_line(101, PLACE_WRITE_LINE)),
          stderr=exactly(diagnostic("cannot write 'disk/r.txt': No space left on device "
                                    "(run-time error 101)")),
          results=results_are("the complete report's first %d bytes: all the disk took" % DISK_FREE,
                              "part"), terminal=NO_TERMINAL, also=[], tested_in=None,
          run=disk_fills_up),
    Fault(fault="a file-size limit",
          how="RLIMIT_FSIZE of %d bytes (`ulimit -f`); `natspline big.dat r.txt` with %d nodes"
              % (FILE_SIZE_LIMIT, MAX_NODES), code=RUNTIME_DISK_WRITE,
          stdout=exactly(legacy_line(101, PLACE_WRITE_LINE)),
          stderr=exactly(diagnostic("cannot write 'r.txt': File too large (run-time error 101)")),
          results=results_are("the complete report's first %d bytes (SIGXFSZ is ignored)"
                              % FILE_SIZE_LIMIT, "part"), terminal=NO_TERMINAL, also=[],
          tested_in=None, run=file_size_limit),
    elsewhere(fault="the results file on a full device", how="RESULTS a symbolic link to /dev/full",
              code=RUNTIME_DISK_WRITE, stdout=shown(legacy_line(101, PLACE_FLUSH_RESULTS)),
              stderr=shown(diagnostic("cannot write 'results.txt': No space left on device "
                                      "(run-time error 101)")), results="the link stays a link",
              terminal=NO_TERMINAL.text, also=["nodes.dat unchanged"],
              tested_in=[("e2e_pipe.py",
                          "error 101: results to /dev/full through a symbolic link")]),
    # --- A results file that held more than the new report ---------------------------------------
    Fault(fault="a results file that held more than the new report",
          how="r.txt of %d bytes (an older report) before `natspline nodes.dat r.txt`; it is "
              "written over, not emptied first, and cut where the report ends as soon as the report is "
              "complete (before any plot); only a kill no net catches (SIGKILL) in the "
              "millisecond of the writing would leave older bytes after the new ones"
              % len(OLD_RESULTS),
          code=EXIT_NORMAL, stdout=NOTHING, stderr=NOTHING,
          results=results_are("the report, as into a name that was free: nothing of the older "
                              "bytes after it", "fresh"), terminal=NO_TERMINAL, also=[INPUT_INTACT],
          tested_in=None, run=lambda: over_a_longer_file(ARC)),
    Fault(fault="a results file that held more than the new report, the run ended by a faulty node",
          how="as above, the third node `2,5 0`", code=106,
          stdout=exactly(legacy_line(106, PLACE_READ_NODE)),
          stderr=Want("one diagnostic line: the decimal comma", lambda value, outcome:
                      value is not None and value.count(b"\n") == 1 and b"106" in value),
          results=results_are("the rows before the faulty node, as into a name that was free: "
                              "nothing of the older bytes after them", "fresh"),
          terminal=NO_TERMINAL, also=[INPUT_INTACT], tested_in=None,
          run=lambda: over_a_longer_file(BAD_THIRD_NODE)),
    # --- The results file cannot be made --------------------------------------------------------
    Fault(fault="the results file in a read-only folder",
          how="a tmpfs mounted read-only (`-o ro`) in the case's folder; `natspline nodes.dat "
              "ro/r.txt`", code=RUNTIME_ACCESS_DENIED,
          stdout=exactly(legacy_line(5, PLACE_CREATE_RESULTS)),
          stderr=exactly(diagnostic("cannot create 'ro/r.txt': Read-only file system "
                                    "(run-time error 005)")), results=NO_FILE, terminal=NO_TERMINAL,
          also=[fact("nothing in the read-only folder", "empty")], tested_in=None,
          run=read_only_folder),
    elsewhere(fault="the results file in a missing folder", how="RESULTS `nodir/r.txt`",
              code=RUNTIME_PATH_NOT_FOUND, stdout=shown(legacy_line(3, PLACE_CREATE_RESULTS)),
              stderr=shown(diagnostic("cannot create 'nodir/r.txt': No such file or directory "
                                      "(run-time error 003)")), results="none",
              terminal=NO_TERMINAL.text, also=["no file made"],
              tested_in=[("e2e_pipe.py", "error 3", "results in a missing directory"),
                         ("e2e_command_line.py", "RESULTS in a missing folder")]),
    elsewhere(fault="a read-only results file",
              how="an existing results file of mode 0444, the program run as nobody",
              code=RUNTIME_ACCESS_DENIED, stdout=shown(legacy_line(5, PLACE_CREATE_RESULTS)),
              stderr="one diagnostic line: `Permission denied`", results="kept as it was",
              terminal=NO_TERMINAL.text, also=[],
              tested_in=[("e2e_pipe.py", "error 5: read-only results file keeps its content"),
                         ("e2e_command_line.py", "command line: a read-only RESULTS file "
                                                 "(as a user without override rights)")]),
    elsewhere(fault="Windows: a results file another program holds open",
              how="natspline.exe under wine, the results file opened by another handle that "
                  "shares nothing (a sharing violation)", code=RUNTIME_ACCESS_DENIED,
              stdout=shown(legacy_line(5, PLACE_CREATE_RESULTS)),
              stderr="`natspline: cannot create 'r.txt': another program has it open (run-time "
                     "error 005)` LF", results="kept as it was",
              terminal="— (the Windows files device)", also=[],
              tested_in=[("platform/windows/text_file_windows_test.cc",
                          "WindowsFiles.AFileAnotherProgramHoldsOpenIsNamedSo")]),
    elsewhere(fault="Windows: a read-only picture",
              how="natspline.exe under wine, `--png h.png` where h.png is read-only (`attrib +r`; "
                  "under wine a file of mode 0444)", code=EXIT_PICTURE_REFUSED, stdout="nothing",
              stderr="`natspline: cannot write the picture 'h.png': it is read-only` LF",
              results="complete: the picture is written after the report", terminal="— (pipes)",
              also=["h.png keeps its bytes and its read-only attribute, as Windows refuses to "
                    "replace a read-only file (wine would replace it); the POSIX program replaces "
                    "a 0444 picture and keeps its mode"],
              tested_in=[("platform/windows/picture_file_windows_test.cc",
                          "WindowsPictureFile.AReadOnlyFileIsNotReplaced"),
                         ("e2e_command_line.py", "a read-only picture: the Windows program "
                                                 "refuses it (73), as Windows does")]),
    elsewhere(fault="no file descriptor left for the results file",
              how="RLIMIT_NOFILE of 4: the input takes descriptor 3",
              code=RUNTIME_TOO_MANY_OPEN_FILES, stdout=shown(legacy_line(4, PLACE_CREATE_RESULTS)),
              stderr=shown(diagnostic("cannot create 'r.txt': Too many open files "
                                      "(run-time error 004)")),
              results="none", terminal=NO_TERMINAL.text, also=["no file made"],
              tested_in=[("e2e_pipe.py",
                          "error 4: no file descriptor left to create the results file")]),
    Fault(fault="no file descriptor left for the input",
          how="RLIMIT_NOFILE of 3 and standard input closed: the dynamic loader works in "
              "descriptor 0, the start-up puts /dev/null there, nothing is left for the input; "
              "`natspline nodes.dat r.txt`", code=RUNTIME_TOO_MANY_OPEN_FILES,
          stdout=exactly(legacy_line(4, PLACE_OPEN_INPUT)),
          stderr=exactly(diagnostic("cannot open 'nodes.dat': Too many open files "
                                    "(run-time error 004)")),
          results=NO_FILE, terminal=NO_TERMINAL, also=[NOTHING_MADE], tested_in=None,
          run=lambda: piped_run(["nodes.dat", "r.txt"], stdin=subprocess.DEVNULL,
                                preexec_fn=closing(0, limits=[(resource.RLIMIT_NOFILE, 3)]))),
    Fault(fault="the results name is the input data file by another spelling",
          how="`natspline nodes.dat ./nodes.dat`", code=RUNTIME_ACCESS_DENIED,
          stdout=exactly(legacy_line(5, PLACE_CREATE_RESULTS)),
          stderr=exactly(diagnostic("'./nodes.dat' is the input data file itself: it is not "
                                    "emptied (run-time error 005)")),
          results=Want("not made: the input data file is not emptied",
                       lambda value, outcome: value == ARC),
          terminal=NO_TERMINAL, also=[INPUT_INTACT, NOTHING_MADE], tested_in=None,
          run=lambda: piped_run(["nodes.dat", "./nodes.dat"], results="nodes.dat",
                                stdin=subprocess.DEVNULL)),
    Fault(fault="the standard output appends to the input data file",
          how="`natspline nodes.dat >> nodes.dat` (the report for standard output)",
          code=RUNTIME_ACCESS_DENIED, stdout=APPENDED_NOTHING,
          stderr=exactly(diagnostic("'(standard output)' is the input data file itself: it is not "
                                    "emptied (run-time error 005)")), results=NO_FILE,
          terminal=NO_TERMINAL, also=[INPUT_INTACT, NOTHING_MADE], tested_in=None,
          run=lambda: appending_to_input(["nodes.dat"], results=None)),
    Fault(fault="a run-time error while the standard output appends to the input data file",
          how="`natspline nodes.dat r.txt >> nodes.dat`, nodes.dat: `0 0`, `1,5 1`", code=106,
          stdout=APPENDED_NOTHING,
          stderr=exactly(diagnostic("nodes.dat:2:1: '1,5' is not a number: the decimal mark is a "
                                    "point (printf, awk and seq write commas in a Russian locale; "
                                    "run them with LC_NUMERIC=C) (run-time error 106)")),
          results=exactly(node_rows(1), "the title and the first node row"), terminal=NO_TERMINAL,
          also=[INPUT_INTACT], tested_in=None,
          run=lambda: appending_to_input(["nodes.dat", "r.txt"],
                                         {"nodes.dat": b"0 0\r\n1,5 1\r\n"})),
    *[Fault(fault="--eval's standard output the points file: " + label,
            how="`natspline %s`%s" % (command, why), code=RUNTIME_ACCESS_DENIED, stdout=VALUES_NOT_WRITTEN,
            stderr=values_refused(what, name), results=NO_FILE, terminal=NO_TERMINAL,
            also=[POINTS_INTACT, INPUT_INTACT, NOTHING_MADE], tested_in=None,
            run=lambda arguments=arguments, target=target, stdin_name=stdin_name,
            read_write=read_write: into_own_file(arguments, target, stdin_name, read_write))
      for label, command, why, arguments, target, stdin_name, read_write, what, name in (
          ("appended to", "--eval points.txt nodes.dat >> points.txt", "", ["--eval",
           "points.txt", "nodes.dat"], "points.txt", None, False, "points file", "points.txt"),
          ("the report named", "--eval ./points.txt nodes.dat r.txt >> points.txt",
           ": r.txt is not made", ["--eval", "./points.txt", "nodes.dat", "r.txt"], "points.txt",
           None, False, "points file", "./points.txt"),
          ("through a symbolic link", "--eval points-link nodes.dat >> points.txt", "",
           ["--eval", "points-link", "nodes.dat"], "points.txt", None, False, "points file",
           "points-link"),
          ("a hard link", "--eval hard-points.txt nodes.dat >> points.txt", "",
           ["--eval", "hard-points.txt", "nodes.dat"], "points.txt", None, False,
           "points file", "hard-points.txt"),
          ("--eval - read from it", "--eval - nodes.dat < points.txt >> points.txt", "",
           ["--eval", "-", "nodes.dat"], "points.txt", "points.txt", False, "points file",
           "(standard input)"),
          ("read and written", "--eval points.txt nodes.dat 1<> points.txt",
           " (written from its start)", ["--eval", "points.txt", "nodes.dat"], "points.txt", None,
           True, "points file", "points.txt"))],
    Fault(fault="--eval's standard output the input data file",
          how="`natspline --eval points.txt nodes.dat >> nodes.dat`: the values would join the nodes",
          code=RUNTIME_ACCESS_DENIED, stdout=VALUES_NOT_WRITTEN,
          stderr=values_refused("input data file", "nodes.dat"), results=NO_FILE, terminal=NO_TERMINAL,
          also=[POINTS_INTACT, INPUT_INTACT, NOTHING_MADE], tested_in=None,
          run=lambda: into_own_file(["--eval", "points.txt", "nodes.dat"], "nodes.dat")),
    elsewhere(fault="the results name is the input data file, in the dialogue",
              how="the typed results name `nodes.dat`, `./nodes.dat`, through the parent folder, a "
                  "hard link, a symbolic link", code=RUNTIME_ACCESS_DENIED,
              stdout=shown(legacy_line(5, PLACE_CREATE_RESULTS)),
              stderr="one diagnostic line: `… is the input data file itself: it is not emptied`",
              results="not made", terminal=NO_TERMINAL.text, also=["nodes.dat unchanged"],
              tested_in=[("e2e_pipe.py", "error 5: results name is the input data file")]),
    # --- The standard streams -------------------------------------------------------------------
    Fault(fault="the standard input closed when the nodes are read from it",
          how="`natspline - r.txt` with descriptor 0 closed", code=RUNTIME_DISK_READ,
          stdout=exactly(legacy_line(100, PLACE_END_OF_FILE)),
          stderr=exactly(diagnostic("cannot read '(standard input)': Bad file descriptor "
                                    "(run-time error 100)")),
          results=exactly(TITLE_ONLY, "the title line and the empty line after it"),
          terminal=NO_TERMINAL, also=[], tested_in=None,
          run=lambda: piped_run(["-", "r.txt"], stdin=subprocess.DEVNULL,
                                preexec_fn=closing(0))),
    Fault(fault="the standard output closed",
          how="`natspline nodes.dat` (the report for standard output) with descriptor 1 closed",
          code=RUNTIME_DISK_WRITE, stdout=CLOSED,
          stderr=exactly(diagnostic("cannot write '(standard output)': Bad file descriptor "
                                    "(run-time error 101)")), results=NO_FILE, terminal=NO_TERMINAL,
          also=[NOTHING_MADE], tested_in=None,
          run=lambda: piped_run(["nodes.dat"], stdin=subprocess.DEVNULL,
                                preexec_fn=closing(1))),
    Fault(fault="the standard output full",
          how="`natspline nodes.dat` with /dev/full as standard output", code=RUNTIME_DISK_WRITE,
          stdout=Want("— (/dev/full keeps nothing)",  # nothing reaches the test: not a pipe
                      lambda value, outcome: value is None),
          stderr=exactly(diagnostic("cannot write '(standard output)': No space left on device "
                                    "(run-time error 101)")), results=NO_FILE, terminal=NO_TERMINAL,
          also=[NOTHING_MADE], tested_in=None, run=lambda: with_stdout("/dev/full")(["nodes.dat"])),
    Fault(fault="a run-time error line that cannot be written",
          how="`natspline absent.dat r.txt` with descriptor 1 closed", code=RUNTIME_FILE_NOT_FOUND,
          stdout=CLOSED,
          stderr=exactly(diagnostic("cannot open 'absent.dat': No such file or directory "
                                    "(run-time error 002)")), results=NO_FILE, terminal=NO_TERMINAL,
          also=[NOTHING_MADE], tested_in=None,
          run=lambda: piped_run(["absent.dat", "r.txt"], stdin=subprocess.DEVNULL,
                                preexec_fn=closing(1))),
    # --- SIGPIPE --------------------------------------------------------------------------------
    Fault(fault="--eval output to a pipe whose reader has gone",
          how="`natspline --eval points.txt nodes.dat r.txt`, standard output a pipe whose read "
              "end was closed before the start", code=EXIT_SIGNAL_BASE + signal.SIGPIPE,
          stdout=CLOSED, stderr=NOTHING,
          results=exactly(fixture("arc.txt"), "complete: the report is written before the points"),
          terminal=NO_TERMINAL, also=[], tested_in=None,
          run=lambda: with_stdout("pipe")(["--eval", "points.txt", "nodes.dat", "r.txt"])),
    elsewhere(fault="the report to a pipe whose reader has gone",
              how="the dialogue's answers piped in, the results name empty (standard output), the "
                  "read end of standard output closed", code=EXIT_SIGNAL_BASE + signal.SIGPIPE,
              stdout="— (closed)", stderr="no run-time error line, no graphics line",
              results="— (the report was for standard output)", terminal=NO_TERMINAL.text,
              also=[],
              tested_in=[("e2e_ends.py",
                          "SIGPIPE: the report on standard output after its reader has gone")]),
    # --- Signals on a terminal of the test's own ------------------------------------------------
    Fault(fault="SIGHUP during the dialogue",
          how="the program on a pseudo-terminal of the test's own, half a name typed at the first "
              "prompt; SIGHUP to it", code=EXIT_SIGNAL_BASE + signal.SIGHUP, stdout=TERMINAL_LINE,
          stderr=TERMINAL_QUIET, results=NAMES_NOT_TAKEN, terminal=RESTORED, also=[],
          tested_in=None, run=signal_in_dialogue(signal.SIGHUP)),
    elsewhere(fault="SIGTERM during the dialogue",
              how="the program on a pseudo-terminal of the test's own, at the first prompt; "
                  "SIGTERM", code=EXIT_SIGNAL_BASE + signal.SIGTERM, stdout=TERMINAL_LINE.text,
              stderr=TERMINAL_QUIET.text, results="none", terminal=RESTORED.text, also=[],
              tested_in=[("e2e_terminal.py", "test_signals")]),
    # Signals with no meaning of their own for the run end it as SIGTERM does.
    *[Fault(fault="%s during the dialogue" % signal.Signals(number).name,
            how="as for SIGHUP; %s to it%s" % (signal.Signals(number).name, why),
            code=EXIT_SIGNAL_BASE + number, stdout=TERMINAL_LINE, stderr=TERMINAL_QUIET,
            results=NAMES_NOT_TAKEN, terminal=RESTORED, also=[], tested_in=None,
            run=signal_in_dialogue(number))
      for number, why in ((signal.SIGUSR1, ""), (signal.SIGUSR2, ""),
                          (signal.SIGALRM, ""),
                          (signal.SIGVTALRM, ""), (signal.SIGPROF, ""),
                          (signal.SIGXCPU, ", as a CPU-time soft limit (`ulimit -t`) does"))],
    # A crash ends the process by its signal, as the default action does, the terminal given back.
    *[Fault(fault="%s during the dialogue" % signal.Signals(number).name,
            how="as for SIGHUP; %s to it, RLIMIT_CORE 0 (no core file)"
                % signal.Signals(number).name,
            code=EndedBy(number), stdout=TERMINAL_LINE, stderr=TERMINAL_QUIET,
            results=NAMES_NOT_TAKEN, terminal=RESTORED, also=[], tested_in=None,
            run=crash_in_dialogue(number))
      for number in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                     signal.SIGABRT)],
    elsewhere(fault="the terminal hung up during the dialogue",
              how="the pseudo-terminal's master closed at the first prompt",
              code=EXIT_SIGNAL_BASE + signal.SIGHUP, stdout="— (the terminal is gone)",
              stderr="—",
              results="none", terminal="— (gone)", also=[],
              tested_in=[("e2e_terminal.py", "test_hang_up")]),
    Fault(fault="SIGHUP during the key wait",
          how="an Xvfb of the test's own, the dialogue on a pseudo-terminal of the test's own, the "
              "plot's window open and waiting for a key; SIGHUP to the program",
          code=EXIT_SIGNAL_BASE + signal.SIGHUP, stdout=TERMINAL_LINE, stderr=TERMINAL_QUIET,
          results=results_are("complete on disk: the headless run's", "whole"), terminal=RESTORED,
          also=[], tested_in=None, run=signal_in_key_wait(signal.SIGHUP)),
    Fault(fault="SIGTERM during the key wait", how="as above; SIGTERM to the program",
          code=EXIT_SIGNAL_BASE + signal.SIGTERM, stdout=TERMINAL_LINE, stderr=TERMINAL_QUIET,
          results=results_are("complete on disk: the headless run's", "whole"), terminal=RESTORED,
          also=[], tested_in=None, run=signal_in_key_wait(signal.SIGTERM)),
    Fault(fault="SIGKILL during the key wait, over a longer results file",
          how="as above, res.txt holding %d bytes of an older report before the run; SIGKILL to "
              "the program (no net can catch it)" % len(OLD_RESULTS),
          code=EndedBy(signal.SIGKILL), stdout=TERMINAL_LINE, stderr=TERMINAL_QUIET,
          results=results_are("complete on disk: the headless run's, nothing of the older one "
                              "after it", "whole"),
          terminal=Want("as the kill left it (read, not compared: nothing can give it back)",
                        lambda value, outcome: value is not None),
          also=[Want("while the window waits, res.txt is already the report and no more",
                     lambda value, outcome: outcome.facts.get("waiting") is not None
                     and outcome.facts["waiting"] == outcome.facts["whole"])],
          tested_in=None, run=signal_in_key_wait(signal.SIGKILL, OLD_RESULTS)),
    elsewhere(fault="SIGTERM or SIGINT while the terminal's first reply is awaited",
              how="`natspline --plot nodes.dat out.txt` with no display on a pseudo-terminal of the "
              "test's own that answers nothing; the signal once the questions are asked",
              code="%d (SIGTERM), %d (SIGINT: Ctrl-Break)" % (EXIT_SIGNAL_BASE + signal.SIGTERM,
                                                          EXIT_BREAK),
              stdout=TERMINAL_LINE.text, stderr="on the terminal: no line of natspline's (nothing of pictures)",
              results="complete", terminal="modes as before the run (tcgetattr), the cursor shown", also=[], tested_in=[("e2e_terminal_picture.py",
               "a signal while the first reply is awaited: its own end, no word of pictures")]),
    elsewhere(fault="a terminal reply that comes as the run ends",
              how="a pseudo-terminal of the test's own: the first reply sent once the run gives the "
              "terminal back (nothing answered within the 1 s wait, `--plot`, no display); the "
              "size replies sent once the last key is read",
              code="1 (no pictures); 0", stdout="—", stderr="—", results="—",
              terminal="the reply read and dropped: a line typed after the run is all the next reader "
              "gets. The end waits for the replies of a round still unanswered, at most 100 ms; "
              "a reply later than that stays in the terminal's input, where the shell reads it "
              "as typed text (beyond the program's reach)",
              also=["with every question answered nothing is read at the end: keys typed after the "
               "last key reach the next reader"], tested_in=[("e2e_terminal_picture.py",
               "a first reply that comes as the run ends is read, not left for the next program"),
              ("e2e_terminal_picture.py",
               "size replies that come after the last key are read, not left for the next "
               "program"),
              ("e2e_terminal_picture.py",
               "every question answered: keys typed after the last key reach the next program")]),
    elsewhere(fault="the display lost during the key wait",
              how="the Xvfb killed (SIGKILL, SIGTERM) while the window waits for a key",
              code=EXIT_DISPLAY_LOST, stdout="— (the terminal)",
              stderr="on the terminal: `natspline: the display was lost during the plot; the "
                     "results file is complete`", results="complete: the headless run's",
              terminal="modes as before the run (tcgetattr and `stty -a`)", also=[],
              tested_in=[("e2e_ends.py", "display lost during the key wait")]),
    elsewhere(fault="the Wayland compositor gone before the plot",
              how="weston killed (SIGKILL) or ended (SIGTERM) once the first prompt is shown (SDL's "
              "video and the hidden window were made while the title screen waited), then both "
              "names typed on a pseudo-terminal of the test's own",
              code=EXIT_DISPLAY_LOST, stdout="— (the terminal)",
              stderr="on the terminal: `natspline: the display was lost during the plot; the "
                     "results file is complete`", results="complete: the headless run's",
              terminal="modes as before the run (tcgetattr and `stty -a`)",
              also=["no frame presented; at the first prompt the desktop as before the start"],
              tested_in=[("e2e_wayland.py", "weston gone before the plot")]),
    elsewhere(fault="a terminal's sizes beyond a real screen",
              how="the program on a pseudo-terminal of the test's own that answers XTSMGRAPHICS with "
              "2^31, `CSI 14 t` with 99999999999 or `CSI 16 t` with 9999999, or whose TIOCGWINSZ "
              "gives 65535x65535 pixels; a key after the picture",
              code=EXIT_NORMAL, stdout="— (the terminal)", stderr="—", results="—",
              terminal="modes as before the run", also=["the size no size: the next source's picture, or 640x480"], tested_in=[("e2e_terminal_picture.py",
               "a hostile terminal's sizes: bounded to a real screen, read by consistency")]),
    elsewhere(fault="a picture of 16000x12000 that the terminal does not read",
              how="the text area 16384x16384 (`CSI 14 t`), the test reading nothing once the picture "
              "has begun; a key, or SIGTERM",
              code="0 (the key), 143 (SIGTERM)", stdout="— (the terminal)", stderr="—", results="—",
              terminal="modes as before the run; the picture cut short and ended (ST), the alternate "
              "screen left", also=[], tested_in=[("e2e_terminal_picture.py",
               "a picture of 16000x12000 (a text area of 16384 pixels a side), the terminal not reading")]),
    elsewhere(fault="no libpng for a terminal with kitty's protocol",
              how="SPLINE_PNG_LIBRARY names a library that is not there; the terminal answers kitty's "
              "query, and DA1 with or without sixel",
              code="1 (no sixel), 0 (sixel, after a key)", stdout="— (the terminal)",
              stderr="`natspline: the picture for kitty's protocol cannot be made: libpng cannot be loaded "
              "(…)`, with `; it is shown in sixel` when it is", results="—",
              terminal="modes as before the run", also=["without sixel: the graphics failure line"], tested_in=[("e2e_terminal_picture.py",
               "kitty's protocol without libpng: said, and sixel when the terminal has it")]),
    # --- Inputs that are not plain files --------------------------------------------------------
    Fault(fault="the input a FIFO",
          how="`natspline in.fifo r.txt`; a writer opens the FIFO, writes the first node, pauses "
              "0.3 s, writes two more", code=EXIT_NORMAL, stdout=NOTHING, stderr=NOTHING,
          results=exactly(fixture("arc.txt"), "complete: the report of the three nodes"),
          terminal=NO_TERMINAL, also=[fact("the writer wrote every byte", "fed",
                     lambda fed: fed == [("done", len(ARC))])], tested_in=None, run=fifo_input),
    Fault(fault="the input a Unix socket (a system error without a number of its own)",
          how="`natspline in.sock r.txt`, a listener on in.sock: the system's own error number "
              "passes through (ENXIO, 6)", code=6, stdout=exactly(legacy_line(6, PLACE_OPEN_INPUT)),
          stderr=exactly(diagnostic("cannot open 'in.sock': No such device or address "
                                    "(run-time error 006)")), results=NO_FILE, terminal=NO_TERMINAL,
          also=[NOTHING_MADE], tested_in=None, run=socket_input),
    elsewhere(fault="the input a folder", how="INPUT or the typed input name a folder",
              code=RUNTIME_ACCESS_DENIED, stdout=shown(legacy_line(5, PLACE_OPEN_INPUT)),
              stderr=shown(diagnostic("cannot open 'sub': Is a directory (run-time error 005)")),
              results="none", terminal=NO_TERMINAL.text, also=["no file made"],
              tested_in=[("e2e_pipe.py", "error 5", "input name is a directory"),
                         ("e2e_command_line.py", "INPUT a folder")]),
    elsewhere(fault="the input endless: /dev/zero, NUL bytes on a pipe",
              how="the typed input name `/dev/zero` or empty (standard input fed NUL bytes); "
                  "SIGTERM while loading", code=EXIT_SIGNAL_BASE + signal.SIGTERM, stdout="nothing",
              stderr="no run-time error line", results="the title line and the empty line after it",
              terminal=NO_TERMINAL.text, also=[],
              tested_in=[("e2e_ends.py", "SIGTERM while reading endless NUL bytes")]),
    Fault(fault="100 MB of blanks before two nodes",
          how="`natspline - r.txt`; a thread writes 100 MiB of spaces, then two nodes, into the "
              "pipe (nothing of it on disk)", code=EXIT_NORMAL, stdout=NOTHING, stderr=NOTHING,
          results=exactly(fixture("line.txt"), "complete: the report of the two nodes"),
          terminal=NO_TERMINAL, also=[fact("the program's peak resident set under %d MiB (GNU time)"
                     % (PEAK_LIMIT_KIB // 1024), "peak",
                     lambda peak: peak is not None and peak < PEAK_LIMIT_KIB),
                fact("the writer wrote every byte", "fed",
                     lambda fed: fed == ("done", STREAM_SIZE + len(LINE)))], tested_in=None,
          run=stream_through_pipe(blanks_then_nodes, measure=True)),
    Fault(fault="100 MB of node lines through a pipe",
          how="`natspline - r.txt`; a thread writes node lines `k k` into the pipe, up to 100 MiB",
          code=EXIT_TOO_MANY_NODES, stdout=NOTHING,
          stderr=exactly((TOO_MANY_NODES_LINE + "\n").encode() +
                         diagnostic("(standard input):102: a 102nd node: at most 101 nodes are "
                                    "read; the results file holds the first 101")),
          results=exactly(node_rows(MAX_NODES), "the title and the %d node rows" % MAX_NODES),
          terminal=NO_TERMINAL, also=[fact("the writer gets EPIPE long before 100 MiB", "fed",
                     lambda fed: fed is not None and fed[0] == "EPIPE" and fed[1] < MEBIBYTE)],
          tested_in=None, run=stream_through_pipe(endless_node_lines, measure=False)),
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
