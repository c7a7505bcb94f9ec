#!/usr/bin/env python3
"""How a run of the built program ends when something from outside comes in the middle of it:
the X server going away while the plot waits for a key, a stop (SIGTSTP) and a continue from a
shell with job control, and SIGTERM, SIGHUP or SIGINT while the program is blocked opening a FIFO
or busy reading endless NUL bytes. Each case checks the exit code, the terminal modes, what the
program wrote and what is left on disk.

Every signal has a guard: a process still running 10 s after it fails the case and is killed.

Usage: e2e_ends.py PROGRAM [CASE_NAME_SUBSTRING]
"""
import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import script_main  # noqa: E402
from e2e_harness import (  # noqa: E402
    CLEAR_SCREEN, DISPLAY_LOST_LINE, PROGRAM_NAME, EXIT_BREAK, EXIT_DISPLAY_LOST, EXIT_GRAPHICS_FAILURE,
    EXIT_NORMAL, EXIT_SIGNAL_BASE, FIRST_FIELD_READY, GRAPHICS_FAILURE_LINE, RESULTS_TITLE,
    SAMPLE_NODES, SECOND_FIELD_READY, TITLE_SCREEN_DRAWN, Cases, Failure, PtyRun, Workdir, Xvfb,
    answers, check, environment, expect, find_window, is_raw, kill_group, lines_to_bytes,
    run_piped, start_piped, stty, syscall_of, wait_for, type_answers, JobRun)

GUARD = 10  # seconds a process may live after the signal that should end it (or stop it)
PROGRAM = None  # set by main()
KEPT = b"an older results file\r\n"
RUNTIME_ERROR = b"Runtime error"

CASES = Cases()
case = CASES.case
table = CASES.table


def headless_results():
    """The results file of the sample nodes from a run with the answers piped in and no display:
    it ends with the graphics line and exit code 1, its results file complete."""
    with Workdir(prefix="spline-ends-ref-", nodes=SAMPLE_NODES) as work:
        done = run_piped(PROGRAM, work.path, answers("nodes.dat", "res.txt", end=b"\r\n"))
        check(done.returncode == EXIT_GRAPHICS_FAILURE
              and GRAPHICS_FAILURE_LINE.encode() in done.stderr,
              "the headless run of the same data ends with the graphics line: " + done.describe())
        return work.read("res.txt")


def wait_for_window(run, env):
    """Until the plot's window exists and the run waits for a key."""
    check(find_window("^natspline$", env, timeout=GUARD) != "", "the plot's window appears")
    run.pump(0.3)
    check(run.process.poll() is None, "the run waits for a key with the window open")


def expect_same_modes(before, after, stty_before, stty_after, when):
    expect(after == before, when + ": the terminal modes (tcgetattr) are those of before the run")
    if stty_before is not None:
        expect(stty_after == stty_before, when + ": stty -a is that of before the run",
               [f"before: {b}   after: {a}" for b, a in
                zip(stty_before.split("\n"), stty_after.split("\n")) if a != b])


# --- The X server killed during the key wait -----------------------------------------------------

def expect_display_lost_end(run, code, work, reference):
    """The end of a run whose display went away: 69, the terminal's modes as before, the line on
    standard error, and the results file as the headless run writes it."""
    expect(code == EXIT_DISPLAY_LOST, f"exit code {EXIT_DISPLAY_LOST} (got {code})",
           [repr(run.output[-300:])])
    expect_same_modes(run.modes_before, run.modes_after, run.stty_before, run.stty_after,
                      "after the end")
    expect((PROGRAM_NAME + ": " + DISPLAY_LOST_LINE).encode() in run.output,
           "standard error says: " + DISPLAY_LOST_LINE, [repr(run.output[-300:])])
    results = work.read("res.txt") if work.exists("res.txt") else b""
    expect(results == reference,
           "the results file equals the headless run's (%d bytes, expected %d)"
           % (len(results), len(reference)))


@table("display lost during the key wait", [
    ("Xvfb killed with SIGKILL", signal.SIGKILL),
    ("Xvfb ended with SIGTERM", signal.SIGTERM),
])
def display_lost(server_signal):
    reference = headless_results()
    with Xvfb() as server, Workdir(prefix="spline-ends-", nodes=SAMPLE_NODES) as work:
        env = environment(DISPLAY=server.display)
        run = PtyRun(PROGRAM, work.path, env)
        try:
            type_answers(run)
            wait_for_window(run, env)
            check(is_raw(run.modes()), "the terminal is raw during the key wait")
            server.kill(server_signal)
            code = run.finish(timeout=GUARD)
        finally:
            run.close()
        check(code is not None, "the program still ran %d s after the X server ended" % GUARD)
        expect_display_lost_end(run, code, work, reference)


@table("display lost at a prompt", [
    ("Xvfb killed at the first prompt", FIRST_FIELD_READY),
    ("Xvfb killed at the second prompt", SECOND_FIELD_READY),
])
def display_lost_at_prompt(prompt):
    """SDL's video started while the title screen waited for its Enter; the X server goes away
    while the user types. The run goes on to the plot, where the lost display ends it with 69, the
    terminal given back and the results file complete (it is written before the plot). Without
    the nets installed at the early start the run would end with 1 (no adapter) or the X
    library's own exit."""
    reference = headless_results()
    with Xvfb() as server, Workdir(prefix="spline-ends-", nodes=SAMPLE_NODES) as work:
        env = environment(DISPLAY=server.display)
        run = PtyRun(PROGRAM, work.path, env)
        try:
            check(run.read_until(TITLE_SCREEN_DRAWN), "the title screen is drawn")
            run.send(b"\r")
            check(run.read_until(FIRST_FIELD_READY), "the first prompt is shown")
            if prompt == SECOND_FIELD_READY:
                run.send(b"nodes.dat\r")
                check(run.read_until(SECOND_FIELD_READY), "the second prompt is shown")
            check(is_raw(run.modes()), "the terminal is raw at the prompt")
            server.kill(signal.SIGKILL)
            run.pump(0.2)
            check(run.process.poll() is None, "the run still waits at the prompt")
            if prompt == FIRST_FIELD_READY:
                run.send(b"nodes.dat\r")
                check(run.read_until(SECOND_FIELD_READY), "the second prompt is shown")
            run.send(b"res.txt\r")
            code = run.finish(timeout=GUARD)
        finally:
            run.close()
        check(code is not None, "the program still ran %d s after the answers" % GUARD)
        expect_display_lost_end(run, code, work, reference)


# --- A stop and a continue from a shell with job control ------------------------------------------

def stop_and_continue(job, finish_keys, expected_code):
    """SIGTSTP to the program, the modes while it is stopped, fg, the redraw and the raw modes
    after, then the keys that finish the run, each once `wanted` came on the terminal (bytes) or
    holds (a function); its exit code and the modes after."""
    run = job.run
    check(is_raw(run.modes()), "the terminal is raw during the run")
    job.stop()
    expect_same_modes(run.modes_before, run.modes(), run.stty_before, stty(run.slave),
                      "while stopped")
    job.resume()
    expect(run.read_until(CLEAR_SCREEN, timeout=GUARD),
           "after the continue the screen is drawn again (the clear-screen sequence)")
    continued = wait_for(lambda: is_raw(run.modes()), GUARD)
    expect(continued, "after the continue the terminal is raw again (no ICANON, no ECHO, no ISIG)")
    for keys, wanted in finish_keys:
        if callable(wanted):
            check(wait_for(wanted, GUARD), "the run goes on after the continue: " + wanted.__doc__)
            run.pump(0.2)
        elif wanted is not None:
            check(run.read_until(wanted), "the run goes on after the continue: %r" % wanted)
        run.send(keys)
    code = job.finish()
    check(code is not None, "the program still ran %d s after the last key" % GUARD)
    expect(code == expected_code, f"exit code {expected_code} (got {code})")
    expect_same_modes(run.modes_before, run.modes_after, run.stty_before, run.stty_after,
                      "after the end")


@case("stop and continue at the first prompt")
def stop_in_the_dialogue():
    reference = headless_results()
    with Workdir(prefix="spline-ends-", nodes=SAMPLE_NODES) as work:
        # The plot goes to a picture file, so that a run with no display ends with exit code 0.
        env = environment(SPLINE_PLOT_PNG=work.file("plot.png"))
        job = JobRun(work, env, PROGRAM, GUARD)
        try:
            check(job.run.read_until(TITLE_SCREEN_DRAWN), "the title screen is drawn")
            job.run.send(b"\r")
            check(job.run.read_until(FIRST_FIELD_READY), "the first prompt is shown")
            job.find_program()

            def report_written():
                """the results file is complete"""
                return work.exists("res.txt") and len(work.read("res.txt")) == len(reference)
            # The picture is written when the key that ends the wait after the plot comes.
            stop_and_continue(job, [(b"nodes.dat\r", FIRST_FIELD_READY),
                                    (b"res.txt\r", SECOND_FIELD_READY),
                                    (b" ", report_written)], EXIT_NORMAL)
        finally:
            job.close()
        results = work.read("res.txt") if work.exists("res.txt") else b""
        expect(results == reference, "the results file equals the headless run's")
        expect(work.exists("plot.png"), "the picture of the plot is written")


@case("stop and continue during the key wait")
def stop_in_the_key_wait():
    with Xvfb() as server, Workdir(prefix="spline-ends-", nodes=SAMPLE_NODES) as work:
        env = environment(DISPLAY=server.display)
        job = JobRun(work, env, PROGRAM, GUARD)
        try:
            type_answers(job.run)
            wait_for_window(job.run, env)
            job.find_program()
            # A key typed on the terminal ends the wait.
            stop_and_continue(job, [(b" ", None)], EXIT_NORMAL)
        finally:
            job.close()


# --- Signals while blocked opening a FIFO, or while reading endless NUL bytes ---------------------

def blocked_in_fifo_open(process, started):
    """True once the process waits in open() for the other end of a FIFO. Where the kernel does
    not name the place it waits in (/proc/PID/wchan reads 0), blocked in a system call 0.3 s after
    the answers will do."""
    try:
        wchan = Path("/proc/%d/wchan" % process.pid).read_text().strip()
    except OSError:
        wchan = ""
    if wchan == "wait_for_partner":
        return True
    return wchan in ("", "0") and time.monotonic() - started > 0.3 \
        and syscall_of(process.pid) not in (None, (0, 0))


def signal_and_wait(process, signal_number):
    """Sends the signal; the exit code, or a failure (and SIGKILL) after the guard."""
    process.send_signal(signal_number)
    try:
        return process.wait(timeout=GUARD)
    except subprocess.TimeoutExpired:
        kill_group(process)
        raise Failure("the program still ran %d s after the signal" % GUARD)


def expect_quiet_end(code, expected_code, stdout, stderr, quiet_stderr):
    expect(code == expected_code, f"exit code {expected_code} (got {code})")
    expect(stdout == b"", f"nothing on standard output ({stdout[:200]!r})")
    expect(RUNTIME_ERROR not in stderr, f"no run-time error line ({stderr[:200]!r})")
    if quiet_stderr:
        expect(stderr == b"", f"nothing on standard error either ({stderr[:200]!r})")


@table("blocked opening a FIFO", [
    ("SIGTERM, input FIFO with no writer", "input", signal.SIGTERM,
     EXIT_SIGNAL_BASE + signal.SIGTERM),
    ("SIGTERM, results FIFO with no reader", "results", signal.SIGTERM,
     EXIT_SIGNAL_BASE + signal.SIGTERM),
    ("SIGHUP, input FIFO with no writer", "input", signal.SIGHUP,
     EXIT_SIGNAL_BASE + signal.SIGHUP),
    ("SIGQUIT, input FIFO with no writer", "input", signal.SIGQUIT,
     EXIT_SIGNAL_BASE + signal.SIGQUIT),
    ("SIGINT is Ctrl-Break, input FIFO with no writer", "input", signal.SIGINT, EXIT_BREAK),
])
def blocked_fifo(which, signal_number, expected_code):
    with Workdir(prefix="spline-ends-", nodes=SAMPLE_NODES) as work:
        os.mkfifo(work.path / "pipe.fifo")
        if which == "input":
            work.write("res.txt", KEPT)  # an earlier results file: untouched, the input comes first
            names = answers("pipe.fifo", "res.txt", end=b"\r\n")
        else:
            names = answers("nodes.dat", "pipe.fifo", end=b"\r\n")
        process = start_piped(PROGRAM, work.path)
        try:
            process.stdin.write(names)  # standard input stays open
            process.stdin.flush()
            started = time.monotonic()
            check(wait_for(lambda: blocked_in_fifo_open(process, started)
                           or process.poll() is not None, GUARD) and process.poll() is None,
                  "the program waits in the FIFO's open (exit %s)" % process.poll())
            code = signal_and_wait(process, signal_number)
            stdout, stderr = process.stdout.read(), process.stderr.read()
        finally:
            kill_group(process)
            for stream in (process.stdin, process.stdout, process.stderr):
                stream.close()
        expect_quiet_end(code, expected_code, stdout, stderr,
                         quiet_stderr=signal_number == signal.SIGINT)
        if which == "input":
            expect(work.read("res.txt") == KEPT, "the earlier results file keeps its content")


@case("SIGPIPE: the report on standard output after its reader has gone")
def report_to_a_pipe_without_reader():
    with Workdir(prefix="spline-ends-", nodes=SAMPLE_NODES) as work:
        process = start_piped(PROGRAM, work.path)
        process.stdout.close()  # nobody reads the report: its first write raises SIGPIPE
        try:
            process.stdin.write(answers("nodes.dat", "", end=b"\r\n"))
            process.stdin.close()
            try:
                code = process.wait(GUARD)
            except subprocess.TimeoutExpired:
                raise Failure("still running %d s after the answers" % GUARD)
            stderr = process.stderr.read()
        finally:
            kill_group(process)
            process.stderr.close()
        expect(code == EXIT_SIGNAL_BASE + signal.SIGPIPE,
               f"exit code {EXIT_SIGNAL_BASE + signal.SIGPIPE} (got {code})")
        expect(RUNTIME_ERROR not in stderr and GRAPHICS_FAILURE_LINE.encode() not in stderr,
               f"the run ended at the report, with no message ({stderr[:200]!r})")


# The results file of a run whose loading had read no node yet: the title and the empty line.
TITLE_ONLY = lines_to_bytes([RESULTS_TITLE, ""])


def endless_nul_bytes(process, stop):
    """Writes NUL bytes to the program's standard input until it ends."""
    block = b"\0" * 65536
    try:
        while not stop.is_set():
            process.stdin.write(block)
            process.stdin.flush()
    except (BrokenPipeError, OSError, ValueError):
        pass


@table("SIGTERM while reading endless NUL bytes", [
    ("input /dev/zero", "/dev/zero"),
    ("input from standard input", ""),
])
def endless_input(input_name):
    with Workdir(prefix="spline-ends-") as work:
        process = start_piped(PROGRAM, work.path)
        stop = threading.Event()
        writer = None
        try:
            process.stdin.write(answers(input_name, "res.txt", end=b"\r\n"))
            process.stdin.flush()
            if input_name == "":
                writer = threading.Thread(target=endless_nul_bytes, args=(process, stop),
                                          daemon=True)
                writer.start()
            check(wait_for(lambda: work.exists("res.txt") or process.poll() is not None, GUARD),
                  "the results file is created")
            time.sleep(0.3)  # loading spins on the blanks
            check(process.poll() is None,
                  "the program is still loading (it ended with %s)" % process.poll())
            code = signal_and_wait(process, signal.SIGTERM)
            stop.set()
            stdout, stderr = process.stdout.read(), process.stderr.read()
        finally:
            stop.set()
            kill_group(process)
            if writer is not None:
                writer.join(5)
            for stream in (process.stdin, process.stdout, process.stderr):
                try:
                    stream.close()
                except (BrokenPipeError, OSError):
                    pass
        expect_quiet_end(code, EXIT_SIGNAL_BASE + signal.SIGTERM, stdout, stderr, False)
        results = work.read("res.txt")
        expect(results == TITLE_ONLY,
               "the results file holds the title line and the empty line after it (%r)"
               % results[:120])


if __name__ == "__main__":
    sys.exit(script_main(__doc__, CASES, globals()))
