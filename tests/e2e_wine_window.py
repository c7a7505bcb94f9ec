#!/usr/bin/env python3
"""natspline.exe's plot window under wine, on an Xvfb server of each case's own: the window shows,
pixel for pixel, the picture this machine's program writes for the same nodes (--png), at 1x on a
1024x768 desktop and 2x on 1600x1200; a key in the window ends the run with 0, ctrl+Pause with
255, the close button (a WM_DELETE_WINDOW request, as on Linux) with 0, the window destroyed from
outside and the desktop's end (WM_QUIT) with 69 and the display-lost line; each with the results
file byte for byte as this machine's; --plot on the command line opens the window too. On wine's
console in a tmux pane the dialogue is typed and a key on the console or in the window ends the
plot's wait; the dialogue with SPLINE_PLOT_PNG ends as a picture asked for on the command line
does; with no display, or --plot-in=terminal, the run ends with the graphics failure.

Wine runs in a prefix of the test's own (SPLINE_WINE_WINDOW_PREFIX, made when missing): a wine
desktop takes the display of the process that started it, so it is ended after every case and no
other test's runs share it.

usage: e2e_wine_window.py NATSPLINE_EXE WINDOW_MESSAGE_EXE HOST_BUILD [CASE_NAME_SUBSTRING]
  HOST_BUILD: this machine's build folder (natspline, window_close_request)
"""
import os
import shlex
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    DISPLAY_LOST_LINE, EXIT_BREAK, EXIT_DISPLAY_LOST, EXIT_GRAPHICS_FAILURE, EXIT_NORMAL,
    GRAPHICS_FAILURE_LINE, SAMPLE_NODES, Cases, Failure, Pane, Workdir, Xvfb, answers,
    differing_pixels, environment, expect, expect_window_is_picture, find_window, image_size,
    kill_group, run_piped, wait_for)

NAMES = answers("nodes.dat", "res.txt", end=b"\r\n")  # Enter for the title screen, then both names
STARTUP_S = 60
PROGRAM = WINDOW_MESSAGE = HOST = PREFIX = None
REFERENCE = {}


def wine_env(**values):
    return environment(WINEPREFIX=PREFIX, WINEDEBUG="-all", **values)


def end_wine():
    """The test's own prefix's wine processes ended (its desktop with them)."""
    subprocess.run(["wineserver", "-k"], env=wine_env(), capture_output=True, timeout=30)
    subprocess.run(["wineserver", "-w"], env=wine_env(), capture_output=True, timeout=30)


def make_prefix():
    if not os.path.isdir(os.path.join(PREFIX, "drive_c")):
        os.makedirs(PREFIX, exist_ok=True)
        subprocess.run(["wineboot", "-i"], env=wine_env(), capture_output=True, timeout=300)
        end_wine()
    expect(os.path.isdir(os.path.join(PREFIX, "drive_c")), "the test's wine prefix is there")


def reference():
    """This machine's program on the same nodes: the results file and the memory picture."""
    host = os.path.join(HOST, "natspline")
    if not os.access(host, os.X_OK):
        raise Failure(f"no program of this machine at {host}: build it first (cmake --build build)")
    with Workdir(prefix="spline-wref-", nodes=SAMPLE_NODES) as work:
        done = subprocess.run([host, "--png", "plot.png", "nodes.dat", "res.txt"], cwd=work.path,
                              capture_output=True, timeout=20, env=environment())
        expect(done.returncode == EXIT_NORMAL, f"this machine's run ends with 0 ({done.returncode})")
        REFERENCE["results"] = work.read("res.txt")
        REFERENCE["picture"] = work.read("plot.png")


def expected(name):
    if name not in REFERENCE:
        reference()
    return REFERENCE[name]


def expected_picture(work):
    """This machine's picture of the plot as a file of the case's folder."""
    path = work.file("expected.png")
    with open(path, "wb") as f:
        f.write(expected("picture"))
    return path


def wine_program(*arguments):
    return ["wine", PROGRAM, *arguments]


def shoot_window(work, env, label, scale, trace):
    """Waits for a painted frame, then compares the window's picture with this machine's."""
    presented = wait_for(
        lambda: os.path.exists(trace) and b"presented" in open(trace, "rb").read(), STARTUP_S)
    expect(presented, f"[{label}] the window paints a frame")
    window = find_window("^natspline$", env)
    expect(window != "", f"[{label}] the window is found by its name")
    if window == "":
        return ""
    time.sleep(0.2)
    shot = work.file("window.png")
    subprocess.run(["import", "-window", window, shot], env=env, capture_output=True, timeout=10)
    size = image_size(shot)
    expect(size == f"{640 * scale} {480 * scale}", f"[{label}] the window is {scale}x ({size})")
    expect_window_is_picture(shot, expected_picture(work), scale, work, label,
                             "this machine's picture")
    return window


def finish(process, label):
    try:
        out, err = process.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        kill_group(process)
        out, err = process.communicate()
        expect(False, f"[{label}] the run ends within 20 s")
    return out, err


def window_run(screen, scale, key, expected_code, picture=False, arguments=()):
    """The dialogue's names piped in (standard input then at its end), the plot in the window,
    `key` there; with `picture`, SPLINE_PLOT_PNG asked for as well. With `arguments`, the
    program's command line (--plot) instead of the dialogue."""
    label = f"{screen}, {key}" + (", SPLINE_PLOT_PNG" if picture else "") + "".join(
        " " + a for a in arguments)
    with Xvfb(screen) as server, Workdir(prefix="spline-wwin-", nodes=SAMPLE_NODES) as work:
        trace = work.file("trace")
        more = {"SPLINE_PLOT_PNG": "memory.png"} if picture else {}
        env = wine_env(DISPLAY=server.display, SPLINE_PLOT_TRACE="trace", **more)
        process = subprocess.Popen(wine_program(*arguments), cwd=work.path, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                   start_new_session=True)
        try:
            process.stdin.write(b"" if arguments else NAMES)
            process.stdin.close()  # the end of standard input must not end the wait for a key
            process.stdin = None
            window = shoot_window(work, env, label, scale, trace)
            expect(process.poll() is None, f"[{label}] the run waits for a key")
            if key == "close":
                subprocess.run([os.path.join(HOST, "window_close_request"), window], env=env,
                               capture_output=True, timeout=10)
            elif key in ("destroy", "quit"):
                done = subprocess.run(["wine", WINDOW_MESSAGE, key], env=env, capture_output=True,
                                      timeout=30)
                expect(done.returncode == 0, f"[{label}] the message is posted ({done.returncode})")
            else:
                subprocess.run(["xdotool", "key", key], env=env, capture_output=True, timeout=10)
            out, err = finish(process, label)
        finally:
            kill_group(process)
            end_wine()
        if expected_code is not None:
            expect(process.returncode == expected_code,
                   f"[{label}] the run ends with exit code {expected_code} ({process.returncode})")
        if expected_code == EXIT_DISPLAY_LOST:
            wanted = ("natspline: " + DISPLAY_LOST_LINE + "\n").encode()
            expect(out == b"" and err.replace(b"\r\n", b"\n") == wanted,
                   f"[{label}] the display-lost line alone on standard error ({out!r} {err!r})")
        elif picture:
            expect_picture_end(work, label, process.returncode, err)
        else:
            expect(out == b"" and err == b"", f"[{label}] nothing is printed ({out!r} {err!r})")
        expect(work.read("res.txt") == expected("results"),
               f"[{label}] the results file is this machine's byte for byte")


def png_refused():
    """Whether this build refuses PNG pictures: the same picture asked for on the command line."""
    if "png" not in REFERENCE:
        with Workdir(prefix="spline-wpng-", nodes=SAMPLE_NODES) as work:
            try:
                done = run_piped(wine_program("--png", "p.png", "nodes.dat", "r.txt"), work.path,
                                 env=wine_env(), timeout=60)
            finally:
                # Its server and desktop, made without a display, would outlive the run for a
                # few seconds and take in the next case's program: no window could be made there.
                end_wine()
            REFERENCE["png"] = (done.returncode, done.stderr)
    return REFERENCE["png"]


def expect_picture_end(work, label, code, err):
    """The dialogue's picture ends the run as the command line's does: written and equal to this
    machine's, or refused with the same exit code and reason."""
    command_line_code, command_line_err = png_refused()
    expect(code == command_line_code,
           f"[{label}] exit code {code}, as for --png on the command line ({command_line_code})")
    if code == EXIT_NORMAL:
        differing = differing_pixels(work.file("memory.png"), expected_picture(work))
        expect(differing == 0, f"[{label}] the dialogue's picture is this machine's pixel for pixel "
                               f"({differing} pixels differ)")
    else:
        reason = command_line_err.replace(b"p.png", b"memory.png")
        expect(err == reason and b"cannot write the picture" in err and not work.exists("memory.png"),
               f"[{label}] the refusal with its reason, no file ({err!r} {reason!r})")


def console_run(key_in):
    """The dialogue typed on wine's console (a tmux pane), the plot in the window, a key on the
    console or in the window ends the wait: both share the run."""
    if shutil.which("tmux") is None:
        raise Failure("needs tmux")
    label = f"wine's console, a key in the {key_in}"
    with Xvfb("1024x768x24") as server, Workdir(prefix="spline-wcon-", nodes=SAMPLE_NODES) as work:
        env = wine_env(DISPLAY=server.display, SPLINE_PLOT_TRACE="trace", LC_ALL="C.UTF-8")
        command = ("wine " + shlex.quote(PROGRAM) + "; echo $? > exit-code.tmp; "
                   "mv exit-code.tmp exit-code.txt")
        pane = Pane(command, work.path, env)
        try:
            expect(pane.wait(lambda: pane.text(36, 17, 9) == "Внимание!", timeout=STARTUP_S),
                   f"[{label}] the title screen")
            pane.send("Enter")
            expect(pane.wait(lambda: pane.cursor() == (45, 5), timeout=10), f"[{label}] first prompt")
            pane.send("nodes.dat", literal=True)
            pane.send("Enter")
            expect(pane.wait(lambda: pane.cursor() == (46, 11), timeout=10), f"[{label}] second prompt")
            pane.send("res.txt", literal=True)
            pane.send("Enter")
            shoot_window(work, env, label, 1, work.file("trace"))
            expect(not work.exists("exit-code.txt"), f"[{label}] the run waits for a key")
            if key_in == "console":
                pane.send("q")
            else:
                subprocess.run(["xdotool", "key", "q"], env=env, capture_output=True, timeout=10)
            ended = pane.wait(lambda: work.exists("exit-code.txt"), timeout=20)
            expect(ended, f"[{label}] the key ends the run")
            code = work.read("exit-code.txt").decode().strip() if ended else "none"
        finally:
            pane.close()
            end_wine()
        expect(code == str(EXIT_NORMAL), f"[{label}] exit code 0 ({code})")
        expect(work.read("res.txt") == expected("results"),
               f"[{label}] the results file is this machine's byte for byte")


def console_plot_run():
    """`--plot INPUT RESULTS` with standard input on wine's console (a tmux pane): the console is
    read raw, key by key, the window painted meanwhile; a key there ends the run with 0. (Wine's
    console clears the pane as it starts: that the console draws nothing is not seen here.)"""
    if shutil.which("tmux") is None:
        raise Failure("needs tmux")
    label = "--plot on wine's console"
    with Xvfb("1024x768x24") as server, Workdir(prefix="spline-wcplot-", nodes=SAMPLE_NODES) as work:
        env = wine_env(DISPLAY=server.display, SPLINE_PLOT_TRACE="trace", LC_ALL="C.UTF-8")
        command = ("wine " + shlex.quote(PROGRAM) + " --plot nodes.dat res.txt; "
                   "echo $? > exit-code.tmp; mv exit-code.tmp exit-code.txt")
        pane = Pane(command, work.path, env)
        try:
            shoot_window(work, env, label, 1, work.file("trace"))
            expect(not work.exists("exit-code.txt"), f"[{label}] the run waits for a key")
            pane.send("q")
            ended = pane.wait(lambda: work.exists("exit-code.txt"), timeout=20)
            expect(ended, f"[{label}] a key on the console ends the run")
            code = work.read("exit-code.txt").decode().strip() if ended else "none"
        finally:
            pane.close()
            end_wine()
        expect(code == str(EXIT_NORMAL), f"[{label}] exit code 0 ({code})")
        expect(work.read("res.txt") == expected("results"),
               f"[{label}] the results file is this machine's byte for byte")


def no_display_run(arguments=()):
    """No DISPLAY: the window cannot be made; the graphics failure as on Linux. With arguments
    that ask for no window, the same on a display (a window would wait for its key instead)."""
    label = "no display" if not arguments else " ".join(arguments) + " on a display"
    with Xvfb("1024x768x24") as server, Workdir(prefix="spline-wnodisp-", nodes=SAMPLE_NODES) as work:
        env = wine_env(DISPLAY=server.display) if arguments else wine_env()
        done = run_piped(wine_program(*arguments), work.path, b"" if arguments else NAMES, env,
                         timeout=60)
        end_wine()
        expect(done.returncode == EXIT_GRAPHICS_FAILURE, f"[{label}] exit code 1 ({done.returncode})")
        err = done.stderr.replace(b"\r\n", b"\n")
        first = GRAPHICS_FAILURE_LINE.encode() + b"\n"
        hint = err[len(first):]
        expect(err.startswith(first) and done.stdout == b"",
               f"[{label}] the device's error line first ({done.stdout!r} {done.stderr!r})")
        # The way to a picture where the run was started: the dialogue's variable, the command
        # line's option.
        way = b"--png FILE" if arguments else b"SPLINE_PLOT_PNG=FILE"
        other = b"SPLINE_PLOT_PNG" if arguments else b"--png"
        expect(hint.startswith(b"natspline: no display") and hint.count(b"\n") == 1
               and hint.endswith(b": " + way + b"\n") and other not in hint,
               f"[{label}] then one line: no display, {way.decode()} ({hint!r})")
        expect(work.read("res.txt") == expected("results"), f"[{label}] the results file is complete")


def main():
    global PROGRAM, WINDOW_MESSAGE, HOST, PREFIX
    if len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[-2])
        return 2
    PROGRAM, WINDOW_MESSAGE, HOST = (os.path.abspath(a) for a in sys.argv[1:4])
    PREFIX = os.environ.get("SPLINE_WINE_WINDOW_PREFIX") or os.path.join(
        os.path.dirname(PROGRAM), "wineprefix-window")
    selection = sys.argv[4] if len(sys.argv) > 4 else None
    cases = Cases(echo_passed=True)
    cases.add("the test's wine prefix", make_prefix)
    cases.add("reference: this machine's program", reference)
    for row in (("1024x768x24", 1, "F10", EXIT_NORMAL),
                ("1600x1200x24", 2, "ctrl+Pause", EXIT_BREAK),
                ("1024x768x24", 1, "close", EXIT_NORMAL),
                ("1024x768x24", 1, "destroy", EXIT_DISPLAY_LOST),
                ("1024x768x24", 1, "quit", EXIT_DISPLAY_LOST)):
        cases.add(f"window {row[0]}, {row[2]}", lambda row=row: window_run(*row))
    cases.add("window 1024x768x24, --plot on the command line, F10",
              lambda: window_run("1024x768x24", 1, "F10", EXIT_NORMAL,
                                 arguments=("--plot", "nodes.dat", "res.txt")))
    cases.add("window 1024x768x24, Enter, SPLINE_PLOT_PNG",
              lambda: window_run("1024x768x24", 1, "Return", None, picture=True))
    for key_in in ("console", "window"):
        cases.add(f"wine's console and the window, a key in the {key_in}",
                  lambda key_in=key_in: console_run(key_in))
    cases.add("--plot on wine's console, a key there", console_plot_run)
    cases.add("no display", no_display_run)
    cases.add("--plot-in=terminal on a display: no window",
              lambda: no_display_run(("--plot", "--plot-in=terminal", "nodes.dat", "res.txt")))
    return cases.run(selection)


if __name__ == "__main__":
    sys.exit(main())
