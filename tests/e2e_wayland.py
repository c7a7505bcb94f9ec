#!/usr/bin/env python3
"""The plot in a Wayland window: the built program as a client of a weston of its own (weston's
X11 backend inside an Xvfb server of its own), with WAYLAND_DISPLAY set and no DISPLAY, the names
piped in.

Checks that the window's inside, found in a screenshot of the desktop, equals pixel for pixel the
memory screen's picture of the same run (SPLINE_PLOT_PNG) scaled by the window's whole factor; that
a key in the window ends the run with exit code 0, ctrl+Pause with 255, a click on the close
button of the title bar with 0, a key on standard input with 0, each with the results file of a
headless run of the same data; and that weston ending during the key wait, or while the names
are typed (after SDL's video started at the title screen), ends the run with 69 and its line, the
results file complete and a terminal of the program's own in its modes of before; and that the
window made at the title screen shows nothing on the desktop before the plot.

weston gives keys to a client only after the pointer has entered its surface and clicked it: each
key is sent after the pointer came onto the window from elsewhere and clicked there. The pointer
is kept off the window for the screenshots (weston draws it in). With weston's GL renderer and
libdecor 0.1.1 the window is sometimes covered by its decorations' unfilled shadow, an opaque
black block, until the pointer passes over the title bar: that block, recognised by its size, has
the pointer do so once, and the run says so (see unfilled_shadow).

usage: e2e_wayland.py PROGRAM [CASE_NAME_SUBSTRING]
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    DISPLAY_LOST_LINE, FIRST_FIELD_READY, PROGRAM_NAME, EXIT_BREAK, EXIT_DISPLAY_LOST,
    EXIT_GRAPHICS_FAILURE, EXIT_NORMAL, GRAPHICS_FAILURE_LINE, SAMPLE_NODES, SECOND_FIELD_READY,
    TITLE_SCREEN_DRAWN, Cases, Failure, PtyRun, Weston, Workdir, answers, check, differing_pixels,
    expect, expect_window_is_picture, is_raw, kill_group, run_piped, start_piped, wait_for,
    type_answers, script_main)

NAMES = answers("nodes.dat", "res.txt", end=b"\r\n")  # Enter for the title screen, then both names
WIDTH, HEIGHT = 640, 480  # the memory screen
GREY = b"\xaa\xaa\xaa"  # the plot's background, light grey (170,170,170)
BLACK = b"\x00\x00\x00"
# libdecor's cairo plugin (0.1.1) draws a shadow surface 24 pixels wider than the window on each
# side and a title bar 24 pixels high above the inside.
SHADOW_MARGIN, TITLE_HEIGHT = 24, 24
PANEL_HEIGHT = 32  # weston's panel at the desktop's top, with its clock
GUARD = 10  # seconds a run may take after what should end it
PROGRAM = None  # set by main()
REFERENCE = {}  # the results file of the headless run, once its case has run

CASES = Cases(echo_passed=True)
case = CASES.case
table = CASES.table


def run_dir(prefix):
    return Workdir(prefix=prefix, nodes=SAMPLE_NODES)


@case("reference: a headless run of the same data")
def headless_results():
    """No display at all: the run ends with the device's error and exit code 1, its results file
    complete. That file is what every run in a window must leave."""
    with run_dir("spline-wl-ref-") as work:
        done = run_piped(PROGRAM, work.path, NAMES, timeout=20)
        check(done.returncode == EXIT_GRAPHICS_FAILURE
              and GRAPHICS_FAILURE_LINE.encode() in done.stderr,
              "the headless run ends with the device's error: " + done.describe())
        text = work.read("res.txt")
    check(text.endswith(b"\r\n") and len(text) > 500, "the headless results file has its text")
    REFERENCE["results"] = text


def expected_results():
    """The headless run's results file (that run made first when a selection left its case out)."""
    if "results" not in REFERENCE:
        try:
            headless_results()
        except Failure as why:
            raise Failure("no reference results file: " + str(why))
    return REFERENCE["results"]


def whole_factor(desk):
    """The largest whole factor at which the memory screen fits weston's output."""
    return max(1, min(desk.width // WIDTH, desk.height // HEIGHT))


# --- The window in a screenshot of the desktop ----------------------------------------------------

class Desktop:
    """A screenshot of the desktop as rows of RGB bytes."""

    def __init__(self, path):
        self.path = path
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              text=True, check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                              check=True).stdout
        line = 3 * self.width
        self.rows = [data[y * line:(y + 1) * line] for y in range(self.height)]

    def pixel(self, x, y):
        return tuple(self.rows[y][3 * x:3 * x + 3])

    def mask(self, y, colour):
        """One byte per pixel of row y: 1 where the pixel has the colour, else 0."""
        row = self.rows[y]
        channels = [row[i::3].translate(bytes(1 if v == c else 0 for v in range(256)))
                    for i, c in enumerate(colour)]
        both = (int.from_bytes(channels[0], "big") & int.from_bytes(channels[1], "big")
                & int.from_bytes(channels[2], "big"))
        return both.to_bytes(self.width, "big")


def longest_run(counts, least):
    """(start, end) of the longest run of indices whose count is at least `least`."""
    best, start = (0, 0), None
    for i, count in enumerate(list(counts) + [0]):
        if count >= least and start is None:
            start = i
        elif count < least and start is not None:
            if i - start > best[1] - best[0]:
                best = (start, i)
            start = None
    return best


def find_block(desktop, colour):
    """The box (x, y, width, height) of the largest block of rows, then of columns, in which
    the colour is frequent (32 pixels or more in a row or column); None when there is none."""
    masks = [desktop.mask(y, colour) for y in range(desktop.height)]
    top, bottom = longest_run((m.count(1) for m in masks), 32)
    if bottom == top:
        return None
    left, right = longest_run((sum(column) for column in zip(*masks[top:bottom])), 32)
    return left, top, right - left, bottom - top


def find_inside(desktop):
    """The box of the window's inside: the block of the plot's light grey background. The
    desktop's own background and panel have at most a few pixels of that exact grey in a row."""
    return find_block(desktop, GREY)


def find_title_bar(desktop, inside):
    """(top, colour) of the band of one colour right above the inside, as tall as at least 10
    rows, seen at its left end; None when there is none."""
    x, y = inside[0] + 2, inside[1] - 1
    if y < 0:
        return None
    colour = desktop.pixel(x, y)
    top = y
    while top > 0 and desktop.pixel(x, top - 1) == colour:
        top -= 1
    if y + 1 - top < 10 or colour == (0xaa, 0xaa, 0xaa):
        return None
    return top, colour


def find_close_button(desktop, inside, title):
    """The centre of the rightmost glyph drawn on the title bar (libdecor's close button, the
    cross at the right end) and its box; None when the title bar holds nothing there."""
    top, colour = title
    x0, y0, width, _ = inside
    drawn = [any(desktop.pixel(x, y) != colour for y in range(top, y0))
             for x in range(x0, x0 + width)]
    right = max((i for i, d in enumerate(drawn) if d), default=None)
    if right is None:
        return None
    left = right
    while left > 0 and drawn[left - 1]:
        left -= 1
    rows = [y for y in range(top, y0)
            if any(desktop.pixel(x0 + i, y) != colour for i in range(left, right + 1))]
    box = (x0 + left, rows[0], right + 1 - left, rows[-1] + 1 - rows[0])
    return (box[0] + box[2] // 2, box[1] + box[3] // 2), box


def unfilled_shadow(desktop, wanted):
    """The box of an opaque black block of the size of the decorations' shadow surface around an
    inside of the wanted size, or None.

    Seen with weston 10's GL renderer and libdecor 0.1.1 in about one start in ten at 1600x1200
    and in one to three starts in four at 1024x768: the whole window, title bar included, is
    covered by such a block and stays so. The client's protocol is the same in those starts as
    in good ones (WAYLAND_DEBUG); the cairo plugin sets the damage of its surfaces after their
    commit and destroys buffers the compositor has not released, so weston can be left with a
    shadow texture that was never filled. When the pointer passes over the title bar the plugin
    draws its surfaces again and the window shows."""
    block = find_block(desktop, BLACK)
    shadow = (wanted[0] + 2 * SHADOW_MARGIN, wanted[1] + TITLE_HEIGHT + 2 * SHADOW_MARGIN)
    return block if block is not None and block[2:] == shadow else None


def wait_for_window(desk, work, scale, process, label, timeout=GUARD):
    """Screenshots of the desktop until the window's inside of the expected size is found and
    unchanged between two shots; (Desktop, inside box, picture of the inside) of the last, the
    box and the picture None when it was not found. The pointer is first put on the panel, off
    the window, since weston draws it into the screenshot. An unfilled shadow (above) has the
    pointer pass over the title bar once, and says so."""
    desk.park_pointer()
    wanted = (WIDTH * scale, HEIGHT * scale)
    deadline = time.monotonic() + timeout
    previous = None
    passed_over = False
    number = 0
    while True:
        number += 1
        shot = work.file(f"desktop-{number}.png")
        desktop = Desktop(shot) if desk.screenshot(shot) else None
        inside = find_inside(desktop) if desktop is not None else None
        if inside is not None and inside[2:] == wanted:
            crop = work.file(f"inside-{number}.png")
            x, y, w, h = inside
            subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", crop],
                           check=True)
            if previous is not None and previous[1] == inside and \
                    differing_pixels(previous[2], crop) == 0:
                return desktop, inside, crop
            previous = (desktop, inside, crop)
        elif desktop is not None and not passed_over and number >= 2:
            shadow = unfilled_shadow(desktop, wanted)
            if shadow is not None:
                print(f"     [{label}] the window is an opaque black block {shadow[2]}x"
                      f"{shadow[3]} at {shadow[0]},{shadow[1]} (the decorations' shadow "
                      f"unfilled): the pointer passes over the title bar")
                passed_over = True
                desk.pointer_to(shadow[0] + SHADOW_MARGIN + 40,
                                shadow[1] + SHADOW_MARGIN + TITLE_HEIGHT // 2)
                desk.park_pointer()
        if time.monotonic() > deadline or process.poll() is not None:
            return (desktop, None, None) if previous is None else previous
        time.sleep(0.2)


def plot_trace_presented(trace):
    return os.path.exists(trace) and b"presented" in open(trace, "rb").read()


# --- Runs ended from the window -------------------------------------------------------------------

@table("window", [
    # name, weston's output, how the wait is ended, the exit code
    ("1600x1200, key F10", (1600, 1200), "F10", EXIT_NORMAL),
    ("1024x768, key F10", (1024, 768), "F10", EXIT_NORMAL),
    ("1600x1200, ctrl+Pause", (1600, 1200), "ctrl+Pause", EXIT_BREAK),
    ("1600x1200, the title bar's close button", (1600, 1200), "close", EXIT_NORMAL),
    ("1600x1200, a key on standard input", (1600, 1200), "stdin", EXIT_NORMAL),
])
def window_run(output, how, expected_code):
    label = "%dx%d, %s" % (output + (how,))
    results = expected_results()
    with Weston(*output) as desk, run_dir("spline-wl-") as work:
        scale = whole_factor(desk)
        trace, picture = work.file("trace"), work.file("memory.png")
        env = desk.client_environment(SPLINE_PLOT_PNG=picture, SPLINE_PLOT_TRACE=trace)
        process = start_piped(PROGRAM, work.path, env)
        seen = None  # the window's inside as the screenshot shows it
        try:
            process.stdin.write(NAMES)
            process.stdin.flush()
            if how != "stdin":
                process.stdin.close()
                process.stdin = None  # the end of standard input must not end the wait for a key
            expect(wait_for(lambda: plot_trace_presented(trace), GUARD),
                   f"[{label}] the window presents a frame")
            desktop, inside, seen = wait_for_window(desk, work, scale, process, label)
            expect(inside is not None,
                   f"[{label}] the window's inside, {WIDTH * scale}x{HEIGHT * scale}, is on the "
                   f"desktop (found {find_inside(desktop) if desktop else 'no screenshot'})")
            expect(process.poll() is None, f"[{label}] the run waits for a key")
            if inside is not None:
                end_the_wait(desk, desktop, inside, process, how, label)
            try:
                out, err = process.communicate(timeout=GUARD)
            except subprocess.TimeoutExpired:
                kill_group(process)
                out, err = process.communicate()
        finally:
            kill_group(process)
        expect(process.returncode == expected_code,
               f"[{label}] the run ends with exit code {expected_code} ({process.returncode})")
        expect(out == b"" and err == b"", f"[{label}] nothing is printed ({out!r} {err!r})")
        expect(work.read("res.txt") == results if work.exists("res.txt") else False,
               f"[{label}] the results file is that of the headless run")
        expect(os.path.exists(picture), f"[{label}] the memory picture is written on leaving")
        if os.path.exists(picture) and seen is not None:
            expect_window_is_picture(seen, picture, scale, work, label)


def end_the_wait(desk, desktop, inside, process, how, label):
    x, y, w, h = inside
    if how == "stdin":
        process.stdin.write(b"q")  # a key on the terminal side ends the wait as well
        process.stdin.close()
        process.stdin = None
    elif how == "close":
        title = find_title_bar(desktop, inside)
        expect(title is not None, f"[{label}] a title bar above the window's inside")
        button = find_close_button(desktop, inside, title) if title is not None else None
        expect(button is not None and button[1][0] + button[1][2] > x + w - 48
               and 6 <= button[1][2] <= 24 and 6 <= button[1][3] <= 24,
               f"[{label}] the close button at the title bar's right end ({button})")
        if button is not None:
            desk.click(*button[0])
    else:
        desk.click(x + w // 2, y + h // 2)
        expect(process.poll() is None, f"[{label}] a click in the window does not end the wait")
        desk.xdotool("key", how)


# --- weston gone during the key wait --------------------------------------------------------------

@table("weston gone during the key wait", [
    # name, how the program runs, the signal that ends weston
    ("piped, weston killed with SIGKILL", "piped", signal.SIGKILL),
    ("piped, weston ended with SIGTERM", "piped", signal.SIGTERM),
    ("own terminal, weston killed with SIGKILL", "pty", signal.SIGKILL),
    ("own terminal, weston ended with SIGTERM", "pty", signal.SIGTERM),
])
def compositor_lost(how, server_signal):
    label = f"{how}, {signal.Signals(server_signal).name}"
    results = expected_results()
    with Weston() as desk, run_dir("spline-wl-lost-") as work:
        scale = whole_factor(desk)
        trace = work.file("trace")
        env = desk.client_environment(SPLINE_PLOT_TRACE=trace)
        if how == "pty":
            run = PtyRun(PROGRAM, work.path, env)
            process = run.process
        else:
            process = start_piped(PROGRAM, work.path, env)
        try:
            if how == "pty":
                type_answers(run)
            else:
                process.stdin.write(NAMES)
                process.stdin.flush()  # kept open: only weston's end may end the wait
            check(wait_for(lambda: plot_trace_presented(trace), GUARD),
                  "the window presents a frame")
            _, inside, _ = wait_for_window(desk, work, scale, process, label)
            check(inside is not None, "the window is on the desktop")
            if how == "pty":
                run.pump(0.3)
                check(is_raw(run.modes()), "the terminal is raw during the key wait")
            check(process.poll() is None, "the run waits for a key with the window open")
            desk.kill(server_signal)
            if how == "pty":
                code = run.finish(timeout=GUARD)
                check(code is not None, f"the program still ran {GUARD} s after weston ended")
            else:
                try:
                    out, err = process.communicate(timeout=GUARD)
                except subprocess.TimeoutExpired:
                    raise Failure(f"the program still ran {GUARD} s after weston ended")
                code = process.returncode
        finally:
            if how == "pty":
                run.close()
            else:
                kill_group(process)
        if how == "pty":
            expect_lost_display_end(label, work, results, code, run=run)
        else:
            expect_lost_display_end(label, work, results, code, out=out, err=err)


def expect_lost_display_end(label, work, results, code, run=None, out=None, err=None):
    """The end of a lost display: exit code 69 and its one line (on the run's own terminal, then
    with the terminal's modes of before the run; else alone on standard error), the results file
    complete."""
    expect(code == EXIT_DISPLAY_LOST, f"[{label}] exit code {EXIT_DISPLAY_LOST} ({code})")
    line = (PROGRAM_NAME + ": " + DISPLAY_LOST_LINE).encode() + b"\n"
    if run is not None:
        output = run.output
        expect(line.replace(b"\n", b"\r\n") in output or line in output,
               f"[{label}] the terminal shows: {DISPLAY_LOST_LINE}", [repr(output[-300:])])
        expect(run.modes_after == run.modes_before,
               f"[{label}] the terminal's modes (tcgetattr) are those of before the run")
        expect(run.stty_after == run.stty_before,
               f"[{label}] stty -a is that of before the run",
               [f"before: {b}   after: {a}" for b, a in
                zip(run.stty_before.split("\n"), run.stty_after.split("\n")) if a != b])
    else:
        expect(out == b"" and err == line,
               f"[{label}] standard error holds just: {DISPLAY_LOST_LINE} ({out!r} {err!r})")
    got = work.read("res.txt") if work.exists("res.txt") else b""
    expect(got == results, f"[{label}] the results file is that of the headless run "
                           f"({len(got)} bytes, expected {len(results)})")


def below_panel(desk, work, name):
    """A screenshot of the desktop below weston's panel (whose clock moves), as the file
    NAME-desk.png; None when none could be taken."""
    shot, desk_part = work.file(name + ".png"), work.file(name + "-desk.png")
    if not desk.screenshot(shot):
        return None
    below = f"{desk.width}x{desk.height - PANEL_HEIGHT}+0+{PANEL_HEIGHT}"
    subprocess.run(["convert", shot, "-crop", below, "+repage", desk_part], check=True)
    return desk_part


def settled_desktop(desk, work, name, timeout=GUARD):
    """below_panel() once two shots in a row are equal (weston's background and panel come
    up after its socket); None when the desktop did not settle within the timeout."""
    deadline = time.monotonic() + timeout
    previous = below_panel(desk, work, name + "-0")
    number = 0
    while time.monotonic() < deadline:
        time.sleep(0.2)
        number += 1
        shot = below_panel(desk, work, f"{name}-{number}")
        if previous is not None and shot is not None and differing_pixels(previous, shot) == 0:
            return shot
        previous = shot
    return None


# --- weston gone before the plot ------------------------------------------------------------------

@table("weston gone before the plot", [
    # name, the signal that ends weston
    ("own terminal, weston killed with SIGKILL", signal.SIGKILL),
    ("own terminal, weston ended with SIGTERM", signal.SIGTERM),
])
def compositor_lost_early(server_signal):
    """SDL's video starts and the window is made (hidden) while the title screen waits: nothing of
    it shows on the desktop. weston ends while the names are typed; the plot finds it gone: the
    end of a lost display, no frame."""
    label = f"before the plot, {signal.Signals(server_signal).name}"
    results = expected_results()
    with Weston() as desk, run_dir("spline-wl-early-") as work:
        desk.park_pointer()
        before = settled_desktop(desk, work, "before")
        check(before is not None, "the desktop is drawn and still before the start")
        trace = work.file("trace")
        run = PtyRun(PROGRAM, work.path, desk.client_environment(SPLINE_PLOT_TRACE=trace))
        try:
            check(run.read_until(TITLE_SCREEN_DRAWN), "the title screen is drawn")
            run.send(b"\r")
            # The title's wait did its work before it read the Enter: the first prompt comes after.
            check(run.read_until(FIRST_FIELD_READY), "the first prompt is shown")
            # Still for two shots in a row: a window mapped just now has had time to be drawn.
            typing = settled_desktop(desk, work, "typing")
            check(typing is not None, "the desktop is still at the first prompt")
            changed = differing_pixels(before, typing)
            expect(changed == 0, f"[{label}] the desktop below the panel at the first prompt is as "
                                 f"before the start: no window shows ({changed} pixels differ)")
            desk.kill(server_signal)
            run.send(b"nodes.dat\r")
            check(run.read_until(SECOND_FIELD_READY), "the second prompt is shown")
            run.send(b"res.txt\r")
            code = run.finish(timeout=GUARD)
            check(code is not None, f"the program still ran {GUARD} s after the results name")
        finally:
            run.close()
        expect(not plot_trace_presented(trace), f"[{label}] no frame was presented")
        expect_lost_display_end(label, work, results, code, run=run)


if __name__ == "__main__":
    sys.exit(script_main(__doc__, CASES, globals()))
