"""What the end-to-end tests and the measuring scripts share: the facts the program and its tests
both know (the constants of platform/limits.h, read from it by tests/limits_header.py), checks and
a small case runner, the environment of a run, working folders, the program run through pipes, on
a pseudo-terminal of its own, in a tmux pane of its own server, and an Xvfb server of its own;
palette PNG pictures read back, and reduced as the program reduces the plot.

Standard library only. Scripts outside this folder put it on sys.path relative to their own file:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
"""
import concurrent.futures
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
import threading
import time
import zlib
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import limits_header  # noqa: E402

# === The facts of platform/limits.h, under the same names =========================================

# The limits, key codes, ends (EXIT_), run-time errors (RUNTIME_), their places (PLACE_) and the
# messages (*_LINE, PROGRAM_NAME), read from the header itself (tests/limits_header.py).
LIMITS_HEADER = Path(__file__).resolve().parent.parent / "platform" / "limits.h"
globals().update(limits_header.constants(LIMITS_HEADER))

# === Other texts and bytes of the program =========================================================

# The dialogue's screens (UTF-8 on a terminal).
PROGRAM_TITLE = "Программа сплайн-интерполяции"
FIRST_PROMPT = "Введите  имя  файла  исходных  данных "
SECOND_PROMPT = "Введите  имя  файла  результатов расчета "

# The terminal console's frames: each ends by placing the cursor and showing it.
SHOW_CURSOR = b"\x1b[?25h"
CLEAR_SCREEN = b"\x1b[2J"
TITLE_SCREEN_DRAWN = b"\x1b[10;3H" + SHOW_CURSOR    # cursor at column 3 of row 10
FIRST_FIELD_READY = b"\x1b[5;45H" + SHOW_CURSOR     # cursor in the input name's field
SECOND_FIELD_READY = b"\x1b[11;46H" + SHOW_CURSOR   # cursor in the results name's field

# The results file's headings (code page 866 on disk).
RESULTS_TITLE = "       Исходные данные по задаче"
COEFFICIENT_HEADING = "            Коэффициенты сплайнов"
MIDPOINT_HEADING = "                         Значения функции в узлах"

# "Runtime error NNN at SSSS:OOOO." without its line end; group 1 is the error number.
RUN_TIME_ERROR_PATTERN = rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\."

# === Files of the source tree =====================================================================

TESTS = Path(__file__).resolve().parent
FIXTURES = TESTS / "fixtures"
SAMPLE_NODES = TESTS.parent / "sample" / "nodes.dat"

RUN_TIMEOUT = 10  # seconds a run may take before it counts as hung and its group is killed


def fixture(name):
    return (FIXTURES / name).read_bytes()


def fixture_lines(name, count):
    """The first `count` lines of a fixture, line ends included: what a run that ended early
    left."""
    return b"".join(line + b"\r\n" for line in fixture(name).split(b"\r\n")[:count])


def lines_to_bytes(lines):
    """Lines of text as the results file holds them: code page 866, every line ended by CR LF."""
    return b"".join(line.encode("cp866") + b"\r\n" for line in lines)


def answers(input_name, results_name, after=b"", end=b"\n"):
    """What the dialogue reads: Enter on the title screen, the two names each with its Enter, then
    `after` (for an empty input name, the node table itself). Names may be str (sent as UTF-8)."""
    def encoded(name):
        return name.encode() if isinstance(name, str) else name
    return end + encoded(input_name) + end + encoded(results_name) + end + after


# === Checks and cases =============================================================================

class Failure(Exception):
    """The case failed; the message says how."""


class Skipped(Exception):
    """The case cannot run on this machine; the message says why."""


def check(condition, message):
    """Ends the case with a failure unless condition holds."""
    if not condition:
        raise Failure(message)


class _Expectations(threading.local):
    """The failed expectations of the case that runs in this thread, and where its lines go (None:
    printed at once; a list: kept for the case's report)."""

    def __init__(self):
        self.failed = []
        self.echo_passed = False
        self.output = None


EXPECTATIONS = _Expectations()


def say(line):
    """A line of the running case's report."""
    if EXPECTATIONS.output is None:
        print(line)
    else:
        EXPECTATIONS.output.append(line)


def expect(condition, what, details=()):
    """Notes a failed expectation and lets the case go on; returns whether it held."""
    if condition:
        if EXPECTATIONS.echo_passed:
            say("  ok   " + what)
        return True
    EXPECTATIONS.failed.append(what)
    say("  FAIL " + what)
    for line in list(details)[:10]:
        say("       " + str(line))
    return False


def check_equal_bytes(actual, expected, what):
    """Fails with the first differing line of two CR LF texts in code page 866."""
    if actual == expected:
        return
    actual_lines = actual.split(b"\r\n")
    expected_lines = expected.split(b"\r\n")
    for number, (a, e) in enumerate(zip(actual_lines, expected_lines), start=1):
        if a != e:
            raise Failure("%s differs at line %d:\n  got      %r\n  expected %r"
                          % (what, number, a.decode("cp866"), e.decode("cp866")))
    raise Failure("%s: %d lines (%d bytes), expected %d lines (%d bytes)"
                  % (what, len(actual_lines) - 1, len(actual), len(expected_lines) - 1,
                     len(expected)))


def case_jobs():
    """How many cases run at once: for a Windows program under wine, whose every start takes a
    tenth of a second or more, JOBS (default 4); else one, as the cases of a table are fast."""
    if not emulated_windows():
        return 1
    try:
        return max(1, int(os.environ.get("JOBS", "4")))
    except ValueError:
        return 4


class Cases:
    """Named cases. A case fails when it raises (Failure or anything else) or when an expectation
    in it failed; Skipped skips it. With echo_passed, expectations that held are printed as well.
    Cases run on case_jobs() threads, each its report kept and printed in the cases' order; a case
    added with alone=True (one that starts the program through preexec_fn, which is not safe beside
    other threads) runs after them, by itself."""

    def __init__(self, echo_passed=False):
        self.cases = []
        self.echo_passed = echo_passed

    def add(self, name, function, alone=False):
        self.cases.append((name, function, alone))

    def case(self, name, alone=False):
        def register(function):
            self.add(name, function, alone)
            return function
        return register

    def table(self, name, rows, alone=False):
        """One case per row: rows of (label, arguments...), named "name: label"."""
        def register(function):
            for label, *arguments in rows:
                self.add("%s: %s" % (name, label),
                         lambda function=function, arguments=arguments: function(*arguments),
                         alone)
            return function
        return register

    def _run_one(self, name, function, keep_output):
        """("ok" | "skip" | "FAIL", the case's report lines)."""
        EXPECTATIONS.failed = []
        EXPECTATIONS.echo_passed = self.echo_passed
        EXPECTATIONS.output = [] if keep_output else None
        reason = None
        try:
            function()
        except Skipped as why:
            return "skip", (EXPECTATIONS.output or []) + ["skip %s\n     %s" % (name, why)]
        except Exception as failure:  # a missing file or the like fails the case, not the run
            reason = str(failure) if isinstance(failure, Failure) else repr(failure)
        finally:
            lines, EXPECTATIONS.output = EXPECTATIONS.output or [], None
        if reason is None and not EXPECTATIONS.failed:
            return "ok", lines + ["ok   %s" % name]
        # The failed expectations first, as they are printed when the case runs alone.
        report = lines + ["FAIL %s" % name]
        if reason is not None:
            report.append("     " + reason.replace("\n", "\n     "))
        return "FAIL", report

    def run(self, selection=None):
        """Runs the case named `selection`, or when none has that name the cases whose name holds
        it (all without it); the exit code to give. SPLINE_E2E_LEAVE_OUT, a list of name parts
        separated by '|', leaves cases out and says so (for runs under a tool that cannot run them,
        such as valgrind)."""
        selected = [c for c in self.cases if c[0] == selection] or \
            [c for c in self.cases if selection is None or selection in c[0]]
        leave_out = [part for part in os.environ.get("SPLINE_E2E_LEAVE_OUT", "").split("|") if part]
        failed = skipped = 0
        for name, _, _ in selected:
            if any(part in name for part in leave_out):
                skipped += 1
                print("skip %s\n     left out by SPLINE_E2E_LEAVE_OUT" % name)
        left_out = skipped
        selected = [c for c in selected if not any(part in c[0] for part in leave_out)]
        jobs = case_jobs()

        def report(outcome):
            nonlocal failed, skipped
            status, lines = outcome
            failed += status == "FAIL"
            skipped += status == "skip"
            for line in lines:
                print(line)
            sys.stdout.flush()

        together = [(n, f) for n, f, alone in selected if not alone or jobs == 1]
        if jobs == 1:
            for name, function in together:
                report(self._run_one(name, function, keep_output=False))
        else:
            with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
                futures = [pool.submit(self._run_one, name, function, True)
                           for name, function in together]
                for future in futures:
                    report(future.result())
        for name, function, alone in selected:
            if alone and jobs > 1:
                report(self._run_one(name, function, keep_output=True))
        print("%d passed, %d failed" % (len(selected) - failed - (skipped - left_out), failed)
              + (", %d skipped" % skipped if skipped else ""))
        return 1 if failed or not selected else 0


def program_and_selection(doc):
    """The command line of an end-to-end script: PROGRAM [CASE_NAME_SUBSTRING]. The program's
    absolute path and the selection, or None after the usage line (the last line of doc)."""
    if len(sys.argv) < 2:
        print(doc.strip().splitlines()[-1])
        return None
    return os.path.abspath(sys.argv[1]), sys.argv[2] if len(sys.argv) > 2 else None


def script_main(doc, cases, script_globals):
    """The main of an end-to-end script whose cases use its global PROGRAM: the command line
    PROGRAM [CASE_NAME_SUBSTRING] (see program_and_selection), or --list, which prints the cases'
    names one a line (CMake makes a test of each); the exit code to give."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(name for name, _, _ in cases.cases))
        return 0
    arguments = program_and_selection(doc)
    if arguments is None:
        return 2
    script_globals["PROGRAM"], selection = arguments
    return cases.run(selection)


def wait_for(condition, timeout=5.0, interval=0.02):
    """Polls condition until it holds or the timeout has passed; its last value."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(interval)
    return bool(condition())


# === The environment of a run =====================================================================

# Variables that would change how a run goes: a display, a forced video driver, the picture and
# trace files of the plot, the libraries a test names, an X cookie file; and what names the
# terminal the tests were started from (a multiplexer's, kitty's, an X terminal's window), which
# the program reads to choose how the plot reaches a terminal. The locale's variables go too
# (LANG is set). Without them a run goes the same started from a plain console, tmux, GNU screen,
# kitty or xterm.
CLEARED_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SPLINE_PLOT_PNG",
                     "SPLINE_PNG_LIBRARY", "SPLINE_SDL_LIBRARY", "SPLINE_PLOT_TRACE",
                     "SPLINE_PLOT_IN", "XAUTHORITY", "TMUX", "TMUX_PANE", "STY", "WINDOW",
                     "COLORTERM", "KITTY_WINDOW_ID", "KITTY_PID", "KITTY_PUBLIC_KEY",
                     "KITTY_INSTALLATION_DIR", "WINDOWID", "TERM_PROGRAM",
                     "TERM_PROGRAM_VERSION", "VTE_VERSION", "KONSOLE_VERSION", "WT_SESSION",
                     "XTERM_VERSION", "XTERM_LOCALE", "XTERM_SHELL", "TERMINFO", "TERMINFO_DIRS",
                     "TERMCAP", "COLUMNS", "LINES", "LANG", "LANGUAGE")
CLEARED_PREFIXES = ("LC_",)
# The terminal every run is told it is on unless a case says otherwise: no multiplexer's.
TERMINAL_TYPE = "xterm-256color"


def environment(**values):
    """The caller's environment with none of CLEARED_VARIABLES (nor a variable that begins with
    one of CLEARED_PREFIXES), TERM=TERMINAL_TYPE, LANG=C.UTF-8 and the plot in a window only
    (SPLINE_PLOT_IN=window: no run asks its pseudo-terminal for pictures and waits for replies
    that never come), then `values` (a value of None removes the variable)."""
    env = {k: v for k, v in os.environ.items()
           if k not in CLEARED_VARIABLES and not k.startswith(CLEARED_PREFIXES)}
    env["TERM"] = TERMINAL_TYPE
    env["LANG"] = "C.UTF-8"
    env["SPLINE_PLOT_IN"] = "window"
    for name, value in values.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = str(value)
    return env


# === Working folders ==============================================================================

class Workdir:
    """A fresh folder for one run, removed afterwards; `nodes` (a file) is copied in as nodes.dat.
    open_to_all makes it writable by every user, for runs as another user."""

    def __init__(self, prefix="spline-e2e-", nodes=None, open_to_all=False):
        self.path = Path(tempfile.mkdtemp(prefix=prefix))
        if open_to_all:
            os.chmod(self.path, 0o777)
        if nodes is not None:
            shutil.copy(nodes, self.path / "nodes.dat")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.remove()

    def remove(self):
        for root, dirs, _ in os.walk(self.path):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, name):
        return str(self.path / name)

    def write(self, name, data):
        target = self.path / name
        target.write_bytes(data)
        os.chmod(target, 0o644)
        return target

    def read(self, name):
        return (self.path / name).read_bytes()

    def exists(self, name):
        return (self.path / name).exists()

    def names(self):
        return sorted(os.listdir(self.path))


# === The program through pipes ====================================================================

class Completed:
    def __init__(self, returncode, stdout, stderr):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr

    def describe(self):
        return "exit %s, stdout %r, stderr %r" % (self.returncode, self.stdout[:300],
                                                   self.stderr[:300])


def _argv(program):
    """The command that starts the program: SPLINE_EMULATOR (for example "qemu-aarch64-static -L
    /usr/aarch64-linux-gnu", for a program built for another processor) comes first when set.
    Under wine, a wine server of the prefix is kept running first (keep_wine_server)."""
    argv = [program] if isinstance(program, (str, Path)) else list(program)
    emulator = os.environ.get("SPLINE_EMULATOR", "").split()
    if emulated_windows():
        keep_wine_server()
    return emulator + argv


_WINE_SERVER = {"started": False, "lock": threading.Lock()}
WINE_SERVER_LINGER = 30  # seconds the kept server stays after the last wine process ends


def keep_wine_server():
    """Once per script: a wine server of the caller's WINEPREFIX that stays WINE_SERVER_LINGER
    seconds after its last client (one already running, such as the test stage's `wineserver -p`,
    is left as it is), and wine's own services started in a new one by a wineboot whose streams
    are /dev/null. Without it every run starts a server of its own (nine tenths of a second), and the
    server and the services started for a run hold the run's pipes open after it ended."""
    with _WINE_SERVER["lock"]:
        if _WINE_SERVER["started"]:
            return
        _WINE_SERVER["started"] = True
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wine = next((w for w in os.environ.get("SPLINE_EMULATOR", "").split()
                     if os.path.basename(w) == "wine"), "wine")
        server = os.path.join(os.path.dirname(wine), "wineserver") if os.sep in wine else "wineserver"
        try:
            # Refused (exit 2) when a server of the prefix runs already: its services run too.
            if subprocess.run([server, "-p%d" % WINE_SERVER_LINGER], timeout=30,
                              **quiet).returncode == 0:
                subprocess.run([wine, "wineboot"], timeout=120, env=environment(), **quiet)
        except (OSError, subprocess.TimeoutExpired):
            pass  # the runs start a server of their own then: slower, and still right


def communicate(process, stdin_bytes=b"", timeout=RUN_TIMEOUT):
    """(stdout, stderr) of a started process, stdin_bytes written to its standard input, which is
    then closed: what it wrote until it ended. Unlike Popen.communicate, the end of the process
    ends the reading, not the end of its pipes, which processes it left behind may hold (wine's
    server and services, started by a run). TimeoutExpired when it runs longer than timeout."""
    deadline = time.monotonic() + timeout
    streams = [f.fileno() if f is not None else None for f in (process.stdout, process.stderr)]
    readers = {fd: [] for fd in streams if fd is not None}
    for fd in readers:
        os.set_blocking(fd, False)
    open_readers = set(readers)
    pending = memoryview(stdin_bytes or b"")
    writer = process.stdin
    if writer is not None:
        os.set_blocking(writer.fileno(), False)
        if not pending:
            writer.close()
            writer = None

    def drain(fd):
        while True:
            try:
                chunk = os.read(fd, 65536)
            except BlockingIOError:
                return True
            if not chunk:
                open_readers.discard(fd)
                return False
            readers[fd].append(chunk)

    while True:
        ended = process.poll() is not None
        if ended:
            for fd in list(open_readers):
                drain(fd)
            break
        left = deadline - time.monotonic()
        if left <= 0:
            raise subprocess.TimeoutExpired(process.args, timeout)
        ready_read, ready_write, _ = select.select(
            list(open_readers), [writer] if writer is not None else [], [], min(left, 0.02))
        for fd in ready_read:
            drain(fd)
        if ready_write:
            try:
                pending = pending[os.write(writer.fileno(), pending[:65536]):]
            except BlockingIOError:
                pass
            except BrokenPipeError:
                pending = pending[:0]
            if not pending:
                writer.close()
                writer = None
    if writer is not None:
        try:
            writer.close()
        except BrokenPipeError:
            pass
    for f in (process.stdout, process.stderr):
        if f is not None:
            f.close()
    process.wait()
    return tuple(b"".join(readers[fd]) if fd is not None else None for fd in streams)


def emulated_windows():
    """True when the program is a Windows program run through wine (SPLINE_EMULATOR)."""
    return any(os.path.basename(word) == "wine" for word in os.environ.get("SPLINE_EMULATOR", "").split())


def emulated_processor():
    """True when the program is another processor's, run through qemu-user (SPLINE_EMULATOR)."""
    return any(os.path.basename(word).startswith("qemu-")
               for word in os.environ.get("SPLINE_EMULATOR", "").split())


def emulated_web():
    """True when the program is the web build's node command (SPLINE_EMULATOR names node)."""
    return any(os.path.basename(word) == "node" for word in os.environ.get("SPLINE_EMULATOR", "").split())


def posix_only(why):
    """Skips a case that only a POSIX program meets (symbolic links, other users, limits, signals,
    /proc, pseudo-terminals, FIFOs) when the program is a Windows one; `why` says what it needs."""
    if emulated_windows():
        raise Skipped("POSIX by nature (%s), not for the Windows program" % why)


def start_piped(program, cwd, env=None, preexec_fn=None, output=subprocess.PIPE):
    """The program started in a session of its own, standard input on a pipe, standard output and
    error on pipes too (or where `output` says, e.g. subprocess.DEVNULL)."""
    return subprocess.Popen(
        _argv(program), cwd=cwd, stdin=subprocess.PIPE, stdout=output, stderr=output,
        env=environment() if env is None else env, start_new_session=True, preexec_fn=preexec_fn)


def kill_group(process):
    """SIGKILL to the process group of a process started in a session of its own, if it runs."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def run_piped(program, cwd, stdin_bytes=b"", env=None, timeout=RUN_TIMEOUT, preexec_fn=None):
    """One run through pipes, standard input closed after stdin_bytes. A run still going after
    the timeout has its process group killed and fails the case."""
    process = start_piped(program, cwd, env, preexec_fn)
    try:
        stdout, stderr = communicate(process, stdin_bytes, timeout)
    except subprocess.TimeoutExpired:
        kill_group(process)
        for stream in (process.stdin, process.stdout, process.stderr):
            try:
                stream.close()
            except OSError:
                pass
        raise Failure("the program did not end within %d s" % timeout)
    return Completed(process.returncode, stdout, stderr)


def syscall_of(pid):
    """(number, first argument) of the system call the process is blocked in, or None when it
    runs or is gone (from /proc/PID/syscall)."""
    try:
        fields = Path("/proc/%d/syscall" % pid).read_text().split()
    except OSError:
        return None
    if len(fields) < 2 or fields[0] in ("running", "-1"):
        return None
    return int(fields[0]), int(fields[1], 16)


# === The program on a pseudo-terminal of its own ==================================================

def stty(fd):
    """`stty -a` of the terminal open as fd."""
    return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True).stdout


def is_raw(modes):
    """Terminal modes (from tcgetattr) with no line editing, no echo and no signal keys."""
    return not (modes[3] & (termios.ICANON | termios.ECHO | termios.ISIG))


def type_answers(run, input_name=b"nodes.dat", results_name=b"res.txt"):
    """On a terminal of the run's own: Enter on the title screen, then the input name and the
    results name, each with its Enter (CR), each once its field is ready."""
    check(run.read_until(TITLE_SCREEN_DRAWN), "the title screen is drawn")
    run.send(b"\r")
    check(run.read_until(FIRST_FIELD_READY), "the first prompt is shown")
    run.send(input_name + b"\r")
    check(run.read_until(SECOND_FIELD_READY), "the second prompt is shown")
    run.send(results_name + b"\r")


class PtyRun:
    """The program started on a new pseudo-terminal that is its controlling terminal. The modes
    (tcgetattr, and `stty -a` with record_stty) are taken before the start and by finish()."""

    def __init__(self, program, cwd, env=None, rows=25, columns=80, record_stty=True):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.record_stty = record_stty
        self.modes_before = termios.tcgetattr(self.slave)
        self.stty_before = stty(self.slave) if record_stty else None
        self.output = b""
        self.mark = 0
        self.found_at = None
        self.started = time.perf_counter()
        self.process = subprocess.Popen(
            _argv(program), stdin=self.slave, stdout=self.slave, stderr=self.slave, cwd=cwd,
            env=environment() if env is None else env, start_new_session=True,
            restore_signals=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))

    def _read(self, timeout):
        """One read of what the terminal shows; False at the end (EIO once the program has closed
        the terminal, or nothing more)."""
        ready, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not ready:
            return True
        try:
            chunk = os.read(self.master, 65536)
        except OSError:  # EIO: no process has the terminal open any more
            return False
        if not chunk:
            return False
        self.output += chunk
        return True

    def read_until(self, wanted, timeout=5.0):
        """Reads until wanted is in what came after the mark; False at the timeout. found_at is
        the perf_counter time of the read that brought it."""
        deadline = time.monotonic() + timeout
        while wanted not in self.output[self.mark:]:
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                return wanted in self.output[self.mark:]
        self.found_at = time.perf_counter()
        return True

    def pump(self, seconds):
        """Reads whatever comes for a while, so that the program never blocks on a full terminal."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not self._read(min(0.05, deadline - time.monotonic())):
                time.sleep(min(0.01, max(0.0, deadline - time.monotonic())))

    def since_mark(self):
        return self.output[self.mark:]

    def set_mark(self):
        self.mark = len(self.output)

    def send(self, data):
        self.set_mark()
        os.write(self.master, data)

    def modes(self):
        return termios.tcgetattr(self.slave)

    def finish(self, timeout=10.0):
        """Waits for the exit, reading what is left; returns the exit code (None when the program
        was still running at the timeout: then its process group is killed)."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            if not self._read(0.05):
                time.sleep(0.01)
        hung = self.process.poll() is None
        if hung:
            kill_group(self.process)
        code = self.process.wait()
        while select.select([self.master], [], [], 0.05)[0] and self._read(0):
            pass
        self.modes_after = termios.tcgetattr(self.slave)
        self.stty_after = stty(self.slave) if self.record_stty else None
        return None if hung else code

    def hang_up(self):
        """Closes the terminal's master side, as when a terminal window goes away."""
        os.close(self.master)
        self.master = None

    def close(self):
        kill_group(self.process)
        for fd in (self.slave, self.master):
            if fd is not None:
                os.close(fd)
        self.slave = self.master = None


# === A stop and a continue from a shell with job control ==========================================

# The program as the foreground job of a non-interactive bash with job control (a stop signal to
# a process of an orphaned process group would be discarded). At a stop the shell takes the
# terminal back but leaves its modes as they are; it continues the job (fg: the terminal to the
# job, then SIGCONT) once the test writes a line to the FIFO. Seen with bash 5.2: when a job that
# was stopped ends, the shell sets the modes it found at the stop again, so the modes after the
# run are right only if the program gave them back before it stopped. 148 is the shell's status
# of a stopped job (128 + SIGTSTP). The exit code goes to a file that appears by a rename.
JOB_SCRIPT = r"""
set -m
"$0" "$@"
code=$?
while [ "$code" -eq 148 ]; do
  read -r _ < continue.fifo
  fg %1 > /dev/null
  code=$?
done
echo "$code" > exit-code.tmp
mv exit-code.tmp exit-code.txt
"""


def process_state(pid):
    """The state letter of /proc/PID/stat (R, S, T...), or "" when the process is gone."""
    try:
        return Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return ""


class JobRun:
    """The program (with its arguments) run by JOB_SCRIPT on a pseudo-terminal of its own; a
    process still running `guard` seconds after what should stop or end it fails the case."""

    def __init__(self, work, env, program, guard=10, arguments=(), record_stty=True):
        self.work = work
        self.guard = guard
        os.mkfifo(work.path / "continue.fifo")
        self.run = PtyRun(["bash", "-c", JOB_SCRIPT, program] + list(arguments), work.path, env,
                          record_stty=record_stty)
        self.shell = self.run.process.pid
        self.pid = None

    def find_program(self):
        """The program's process (its own process group, in the terminal's foreground)."""
        def started():
            try:
                group = os.tcgetpgrp(self.run.master)
            except OSError:
                return False
            if group != self.shell:
                self.pid = group
            return self.pid is not None
        check(wait_for(started, self.guard), "the shell started the program as a job")
        return self.pid

    def stop(self):
        os.kill(self.pid, signal.SIGTSTP)
        stopped = wait_for(lambda: process_state(self.pid) == "T", self.guard)
        check(stopped, "the program stops within %d s of SIGTSTP (state %r)"
              % (self.guard, process_state(self.pid)))
        # The shell has seen the stop once the terminal's foreground is the shell's again.
        check(wait_for(lambda: os.tcgetpgrp(self.run.master) == self.shell, self.guard),
              "the shell takes the terminal back after the stop")

    def resume(self):
        """The shell's fg: the terminal to the job, then SIGCONT."""
        self.run.set_mark()
        fifo = []

        def shell_reads():
            # Without O_NONBLOCK the open would wait for ever for a shell that is gone.
            try:
                fifo.append(os.open(self.work.path / "continue.fifo",
                                    os.O_WRONLY | os.O_NONBLOCK))
            except OSError:  # ENXIO: the shell does not read it (yet)
                return False
            return True
        check(wait_for(shell_reads, self.guard), "the shell waits to continue the job")
        os.write(fifo[0], b"go\n")
        os.close(fifo[0])

    def finish(self):
        """The program's exit code (None when it was still running after the guard)."""
        code = self.run.finish(timeout=self.guard)
        if code is None:
            return None
        exit_file = self.work.path / "exit-code.txt"
        return int(exit_file.read_text()) if exit_file.exists() else "no exit code"

    def close(self):
        if self.pid is not None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.run.close()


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


# === tmux: a pane of a server of its own, read back as a grid of cells ============================

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def parse_capture(text, rows, columns):
    """Cells (character, fg, bg) of a `capture-pane -e -p -N` text; fg 39 and bg 49 are defaults.
    The colour state carries over from line to line, as tmux writes it."""
    grid = []
    fg, bg = 39, 49
    lines = text.split("\n")
    for row in range(rows):
        line = lines[row] if row < len(lines) else ""
        cells = []
        position = 0
        for m in SGR.finditer(line + "\x1b[m"):
            for char in line[position:m.start()]:
                cells.append((char, fg, bg))
            position = m.end()
            inside = m.end() <= len(line)  # not the closing reset added above
            codes = [int(p) if p else 0 for p in m.group(1).split(";")] if inside else []
            i = 0
            while i < len(codes):
                code = codes[i]
                if code == 0:
                    fg, bg = 39, 49
                elif 30 <= code <= 37 or 90 <= code <= 97 or code == 39:
                    fg = code
                elif 40 <= code <= 47 or 100 <= code <= 107 or code == 49:
                    bg = code
                elif code in (38, 48):  # 256-colour or direct forms: not used by the program
                    i += 2 if i + 1 < len(codes) and codes[i + 1] == 5 else 4
                i += 1
        cells = cells[:columns]
        while len(cells) < columns:  # cells never written are missing from the capture
            cells.append((" ", fg, bg))
        grid.append(cells)
    return grid


def differences(grid, expected):
    """Cells where a grid differs from the expected screen: for each cell (text, fg, bg) with fg
    None where any colour will do; the text colour counts only where the text is not a blank."""
    found = []
    for row, (line, wanted_line) in enumerate(zip(grid, expected), 1):
        for column, ((char, fg, bg), (w_char, w_fg, w_bg)) in enumerate(zip(line, wanted_line), 1):
            if char != w_char or bg != w_bg or (w_fg is not None and w_char != " " and fg != w_fg):
                found.append(f"column {column} row {row}: {char!r} {fg}/{bg}, "
                             f"wanted {w_char!r} {w_fg}/{w_bg}")
    return found


class Pane:
    """One tmux server on a socket in a temporary folder, one session running command (a shell
    command line); the pane stays after the command ends."""

    def __init__(self, command, cwd, env=None, columns=80, rows=25):
        self.folder = tempfile.mkdtemp(prefix="spline-tmux-")
        self.socket = os.path.join(self.folder, "socket")
        self.columns, self.rows = columns, rows
        self.env = environment() if env is None else dict(env)
        subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-s", "p", "-x", str(columns), "-y", str(rows), "-c", str(cwd), command,
                        ";", "set-option", "-t", "p", "remain-on-exit", "on"],
                       env=self.env, check=True)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.env,
                              capture_output=True, text=True).stdout

    def send(self, *keys, literal=False):
        self.tmux("send-keys", "-t", "p", *(["-l"] if literal else []), *keys)

    def cursor(self):
        """Column and row of the cursor, 1-based."""
        x, y = self.tmux("display", "-p", "-t", "p", "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def grid(self):
        text = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "p")
        return parse_capture(text, self.rows, self.columns)

    def text(self, column, row, length, grid=None):
        grid = grid or self.grid()
        return "".join(c[0] for c in grid[row - 1][column - 1:column - 1 + length])

    def wait(self, condition, timeout=5.0):
        return wait_for(condition, timeout)

    def dead(self):
        return self.tmux("display", "-p", "-t", "p", "#{pane_dead}").strip() == "1"

    def close(self):
        self.tmux("kill-server")
        shutil.rmtree(self.folder, ignore_errors=True)


# === Xvfb: an X server of the caller's own ========================================================

class Xvfb:
    """An X server started with -displayfd, so that it picks a display number no other server
    has; `display` is the value for DISPLAY."""

    def __init__(self, screen="1024x768x24", timeout=10.0):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", screen],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                piece = os.read(read_end, 16)
                if not piece:
                    break
                number += piece
        os.close(read_end)
        if not number.strip():
            self.process.kill()
            self.process.wait()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def kill(self, signal_number=signal.SIGKILL):
        """The server ended at once, as when it is killed under its clients."""
        if self.process.poll() is None:
            self.process.send_signal(signal_number)
        self.process.wait()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()


def find_window(name_pattern, env, timeout=5):
    """The id of the first window whose name matches the pattern (xdotool search --sync, bounded
    by a timeout); "" when none appeared."""
    found = subprocess.run(["timeout", str(timeout), "xdotool", "search", "--sync", "--name",
                            name_pattern], capture_output=True, text=True, env=env)
    words = found.stdout.split()
    return words[0] if words else ""


# === weston: a Wayland desktop of the caller's own ================================================

class Weston:
    """weston on its X11 backend inside an Xvfb server of its own: a desktop of `width` x
    `height` with a seat (pointer and keyboard come from the X server, so xdotool drives them).
    weston's headless backend offers no seat, and SDL crashes against it. The socket has a name in
    a runtime folder of its own (mode 0700); no weston.ini is read, the desktop never goes idle.
    weston's own renderer (GL, Mesa's software one here) is the default: with renderer="pixman"
    the title bars and shadows that libdecor's cairo plugin (0.1.1) draws were not shown.
    stop() ends weston and its helper clients, then the X server, and removes the folder.

    client_environment() is what a Wayland client needs (WAYLAND_DISPLAY and XDG_RUNTIME_DIR, no
    DISPLAY); x_environment() reaches the X server, for xdotool. screenshot() is the desktop as
    weston shows it, its pointer drawn in.

    The pointer: weston's X11 backend takes the pointer's place only when the X pointer enters
    its X window and follows it by relative motions from there. When that entry was missed at
    start (three to five starts in ten here), the pointer stayed at 0,0 whatever xdotool did. So the
    X screen is larger than weston's window, which sits at its top left, and pointer_to() always
    leaves that window for the margin first and comes back in."""

    SOCKET = "wayland-spline"
    MARGIN = 64  # pixels of X screen right of and below weston's window

    def __init__(self, width=1600, height=1200, renderer=None, timeout=10.0):
        self.width, self.height = width, height
        self.xvfb = Xvfb(f"{width + self.MARGIN}x{height + self.MARGIN}x24", timeout)
        self.runtime_dir = tempfile.mkdtemp(prefix="spline-wayland-")  # mode 0700
        self.log_file = os.path.join(self.runtime_dir, "weston.log")
        self.process = None
        try:
            os.chmod(self.runtime_dir, 0o700)
            command = ["weston", "--backend=x11-backend.so", "--socket=" + self.SOCKET,
                       f"--width={width}", f"--height={height}", "--no-config",
                       "--idle-time=0", "--log=" + self.log_file]
            if renderer == "pixman":
                command.append("--use-pixman")
            self.process = subprocess.Popen(
                command, env=environment(DISPLAY=self.xvfb.display,
                                         XDG_RUNTIME_DIR=self.runtime_dir),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            socket = os.path.join(self.runtime_dir, self.SOCKET)
            if not wait_for(lambda: os.path.exists(socket) or self.process.poll() is not None,
                            timeout) or self.process.poll() is not None:
                raise RuntimeError("weston did not start: " + self.log()[-500:])
            # The shell's helper clients (background, panel) come up after the socket.
            if not wait_for(lambda: "launching" in self.log() and self.shell_running(), timeout):
                raise RuntimeError("weston's desktop shell did not start: " + self.log()[-500:])
        except BaseException:
            self.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    @property
    def display(self):
        """DISPLAY of the X server under weston."""
        return self.xvfb.display

    def log(self):
        try:
            with open(self.log_file, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def shell_running(self):
        """Whether weston's desktop shell client runs (a child of weston)."""
        try:
            children = Path(f"/proc/{self.process.pid}/task/{self.process.pid}/children")
            return any("desktop-shell" in Path(f"/proc/{pid}/cmdline").read_text(errors="replace")
                       for pid in children.read_text().split())
        except OSError:
            return False

    def client_environment(self, **values):
        """environment() for a Wayland client of this weston: no DISPLAY."""
        return environment(WAYLAND_DISPLAY=self.SOCKET, XDG_RUNTIME_DIR=self.runtime_dir,
                           **values)

    def x_environment(self):
        """environment() for X tools on the X server under weston."""
        return environment(DISPLAY=self.xvfb.display)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.x_environment(),
                              capture_output=True, timeout=10)

    def pointer_to(self, x, y, pause=0.3):
        """The pointer out of weston's window, then onto the desktop's point x, y (from
        elsewhere, as a hand would bring it), a pause after each move."""
        self.xdotool("mousemove", self.width + self.MARGIN // 2, self.height + self.MARGIN // 2)
        time.sleep(pause)
        self.xdotool("mousemove", x, y)
        time.sleep(pause)

    def click(self, x, y, pause=0.3):
        """pointer_to(x, y), a click of the first button there, a pause."""
        self.pointer_to(x, y, pause)
        self.xdotool("click", 1)
        time.sleep(pause)

    def park_pointer(self):
        """The pointer onto the middle of the panel at the desktop's top, where no window goes."""
        self.pointer_to(self.width // 2, 8, 0.2)

    def screenshot(self, path):
        """The desktop (weston's window) as a picture file; whether it was written."""
        done = subprocess.run(["import", "-display", self.xvfb.display, "-window", "root",
                               "-crop", f"{self.width}x{self.height}+0+0", "+repage",
                               str(path)], env=self.x_environment(), capture_output=True,
                              timeout=20)
        return done.returncode == 0 and os.path.exists(path)

    def kill(self, signal_number=signal.SIGKILL):
        """weston alone ended at once (the X server stays), as when a compositor goes away under
        its clients."""
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(signal_number)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def stop(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.terminate()
                try:
                    self.process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
            try:  # the shell's helper clients are in weston's process group
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            if self.process.poll() is None:
                self.process.wait()
        self.xvfb.stop()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


# === Pictures (ImageMagick) =======================================================================

def read_png(data):
    """Width, height, palette [(r, g, b)] and the colour indices of a palette PNG (1, 2, 4 or 8
    bits an index)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, palette = 8, b"", []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert depth in (1, 2, 4, 8) and colour_type == 3, (depth, colour_type)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8  # bytes a row; the filters work on whole bytes
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - 1] if x else 0
            up = previous[x]
            corner = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                best = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))
                row[x] = (row[x] + best[2]) & 255
        per_byte, mask = 8 // depth, (1 << depth) - 1
        rows.append(bytes((row[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask
                          for x in range(width)))
        previous = row
    return width, height, palette, b"".join(rows)


# The order in which a reduced pixel takes a colour present in its block: the spline (11), the
# derivative (5), the axes (15), the other colours by number, the background (0) last.
REDUCTION_RANK = {11: 0, 5: 1, 15: 2, 0: 17}


def reduced_picture(pixels, width, height, source_width=640, source_height=480):
    """The colour indices of a source_width x source_height picture (bytes, row after row)
    reduced to width x height as the program reduces the plot for a small text area: each pixel
    the first colour present in its block (rows y*H/h to (y+1)*H/h, columns likewise)."""
    rank = [REDUCTION_RANK.get(colour, 2 + colour) for colour in range(256)]
    out = bytearray(width * height)
    for y in range(height):
        top, bottom = y * source_height // height, (y + 1) * source_height // height
        rows = [pixels[r * source_width:(r + 1) * source_width] for r in range(top, bottom)]
        for x in range(width):
            left, right = x * source_width // width, (x + 1) * source_width // width
            block = set()
            for row in rows:
                block.update(row[left:right])
            out[y * width + x] = min(block, key=lambda colour: rank[colour])
    return bytes(out)


def image_size(path):
    """"W H" of a picture file."""
    return subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True,
                          text=True).stdout.strip()


def pixel_colours(path, points):
    """The colours of the points (x, y) of a picture as "(r,g,b)" strings."""
    query = " ".join(f"%[pixel:p{{{x},{y}}}]" for x, y in points)
    done = subprocess.run(["convert", str(path), "-format", query, "info:"], capture_output=True,
                          text=True)
    return [p[p.index("("):] if "(" in p else p for p in done.stdout.split()]


def differing_pixels(a, b):
    """How many pixels of two pictures differ (-1 when they cannot be compared)."""
    done = subprocess.run(["compare", "-metric", "AE", str(a), str(b), "null:"],
                          capture_output=True, text=True)
    try:
        return int(float(done.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1


def expect_window_is_picture(seen, picture, scale, work, label, what="the memory picture"):
    """Expects a window's inside as a screenshot shows it (the picture file `seen`) to be the
    picture file `picture` scaled by the whole factor `scale` (its copy made in the Workdir
    `work`), pixel for pixel; whether it is. The window tests of X11, Wayland and wine."""
    if scale != 1:
        scaled = work.file("picture-scaled-%d.png" % scale)
        subprocess.run(["convert", str(picture), "-scale", f"{100 * scale}%", scaled], check=True)
        picture = scaled
    differing = differing_pixels(seen, picture)
    return expect(differing == 0, f"[{label}] the window's inside is {what} scaled {scale}x, "
                                  f"pixel for pixel ({differing} pixels differ)")
