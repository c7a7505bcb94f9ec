#!/usr/bin/env python3
"""The plot in a real window: the built program under its own Xvfb server, names piped in.

Checks that the window shows, pixel for pixel, the picture that the memory screen holds (written
by the same run through SPLINE_PLOT_PNG), also at twice the size on a larger desktop; that a key
in the window (with standard input at its end) or on standard input ends the run with exit
code 0, so does a request to close the window, Ctrl-Break (ctrl+Pause) with 255, each with the whole results file; and that with no display the run ends with the device's error and exit 1.

usage: e2e_window.py PROGRAM WINDOW_CLOSE_REQUEST
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "sample", "nodes.dat")
DEVICE_ERROR = b"BGI Error: Graphics not initialized (use InitGraph)\n"
NAMES = b"\r\nnodes.dat\r\nres.txt\r\n"  # Enter for the title screen, then both names

failures = []
CLOSE_REQUEST = None  # the test tool that asks a window to close


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


class Xvfb:
    """An X server of this test's own; -displayfd picks a free display number."""

    def __init__(self, screen):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", screen],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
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
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


def run_dir(prefix):
    folder = tempfile.mkdtemp(prefix=prefix)
    shutil.copy(SAMPLE, os.path.join(folder, "nodes.dat"))
    return folder


def environment(**values):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SPLINE_PLOT_PNG",
                        "SPLINE_PLOT_TRACE", "XAUTHORITY")}
    env.update(values)
    return env


def reference_results(program):
    """The results file of a run in memory (no display, picture asked for): the text to expect."""
    folder = run_dir("spline-ref-")
    done = subprocess.run([program], input=NAMES, cwd=folder, capture_output=True, timeout=20,
                          start_new_session=True,
                          env=environment(SPLINE_PLOT_PNG=os.path.join(folder, "memory.png")))
    check(done.returncode == 0, "a run in memory with a picture asked for ends with exit code 0")
    with open(os.path.join(folder, "res.txt"), "rb") as f:
        text = f.read()
    check(text.endswith(b"\r\n") and len(text) > 500, "the reference results file has its text")
    return text


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return False


def differing_pixels(a, b):
    done = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                          text=True)
    try:
        return int(float(done.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1


def window_run(program, screen, scale, key, expected_code, results):
    """One run in a window: the screenshot against the memory picture, then the key."""
    label = f"{screen}, key {key}"
    server = Xvfb(screen)
    folder = run_dir("spline-win-")
    trace = os.path.join(folder, "trace")
    picture = os.path.join(folder, "memory.png")
    try:
        env = environment(DISPLAY=server.display, SPLINE_PLOT_PNG=picture, SPLINE_PLOT_TRACE=trace)
        process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, cwd=folder, env=env,
                                   start_new_session=True)
        process.stdin.write(NAMES)
        process.stdin.flush()
        if key != "stdin":
            process.stdin.close()
            process.stdin = None  # the end of standard input must not end the wait for a key

        presented = wait_for(lambda: os.path.exists(trace) and b"presented" in open(trace, "rb").read(), 10)
        check(presented, f"[{label}] the window presents a frame")
        found = subprocess.run(["timeout", "5", "xdotool", "search", "--sync", "--name", "^spline$"],
                               capture_output=True, text=True, env=env)
        window = found.stdout.split()[0] if found.stdout.split() else ""
        check(window != "", f"[{label}] the window is found by its name")
        time.sleep(0.2)
        check(process.poll() is None, f"[{label}] the run waits for a key")

        shot = os.path.join(folder, "window.png")
        subprocess.run(["import", "-window", window, shot], env=env, capture_output=True, timeout=10)
        size = subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True,
                              text=True).stdout.strip()
        check(size == f"{640 * scale} {480 * scale}", f"[{label}] the window is {scale}x ({size})")

        if key == "close":
            subprocess.run([CLOSE_REQUEST, window], env=env, capture_output=True, timeout=10)
        elif key == "stdin":
            process.stdin.write(b"q")  # a key on the terminal side ends the wait as well
            process.stdin.close()
            process.stdin = None
        else:
            subprocess.run(["xdotool", "key", key], env=env, capture_output=True, timeout=10)
        try:
            out, err = process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
        check(process.returncode == expected_code,
              f"[{label}] the run ends with exit code {expected_code} ({process.returncode})")
        check(out == b"" and err == b"", f"[{label}] nothing is printed ({out!r} {err!r})")

        check(os.path.exists(picture), f"[{label}] the memory picture is written on leaving")
        if os.path.exists(picture) and scale != 1:
            scaled = os.path.join(folder, "memory-scaled.png")
            subprocess.run(["convert", picture, "-scale", f"{100 * scale}%", scaled], check=True)
            picture = scaled
        if os.path.exists(picture) and os.path.exists(shot):
            check(differing_pixels(shot, picture) == 0,
                  f"[{label}] the window matches the memory screen pixel for pixel")
        with open(os.path.join(folder, "res.txt"), "rb") as f:
            check(f.read() == results, f"[{label}] the results file is complete")
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


def no_display_run(program, results, display):
    label = "no display" if display is None else f"DISPLAY={display} with no server"
    folder = run_dir("spline-nodisplay-")
    env = environment() if display is None else environment(DISPLAY=display)
    started = time.monotonic()
    done = subprocess.run([program], input=NAMES, cwd=folder, capture_output=True, timeout=20,
                          start_new_session=True, env=env)
    check(done.returncode == 1, f"[{label}] exit code 1 ({done.returncode})")
    check(done.stderr == DEVICE_ERROR and done.stdout == b"",
          f"[{label}] the device's error line alone ({done.stdout!r} {done.stderr!r})")
    with open(os.path.join(folder, "res.txt"), "rb") as f:
        check(f.read() == results, f"[{label}] the results file is complete")
    print(f"     ({label}: the whole run took {1000 * (time.monotonic() - started):.0f} ms)")
    shutil.rmtree(folder, ignore_errors=True)


def main():
    global CLOSE_REQUEST
    program = os.path.abspath(sys.argv[1])
    CLOSE_REQUEST = os.path.abspath(sys.argv[2])
    results = reference_results(program)
    window_run(program, "1024x768x24", 1, "F10", 0, results)
    window_run(program, "1600x1200x24", 2, "ctrl+Pause", 255, results)
    window_run(program, "1024x768x24", 1, "stdin", 0, results)
    window_run(program, "1024x768x24", 1, "close", 0, results)
    no_display_run(program, results, None)
    no_display_run(program, results, ":77")
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
