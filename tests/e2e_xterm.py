#!/usr/bin/env python3
"""The plot in a real terminal: xterm under an Xvfb server of the test's own, the program running
inside xterm with no display of its own (DISPLAY and WAYLAND_DISPLAY unset in its environment),
`--plot --png pic.png nodes.dat out.txt`.

- xterm -ti vt340, DejaVu Sans Mono 14 (12x24 cells, a 960x600 text area): the screenshot of
  xterm's window holds the --png picture pixel for pixel, each colour within the rounding of the
  sixel registers (whole percents: 170 comes back as 171, 85 as 84);
- DejaVu Sans Mono 7 (a 480x325 text area): the reduced picture, the --png picture reduced by the
  program's rule, both curves (light cyan and magenta) in it;
- a plain xterm (no sixel): the graphics failure, exit 1 and the BGI line;
- a key typed into xterm's window (XTEST: the pointer onto the window, then the key) ends the run
  with 0, the terminal's modes as before (stty -a before and after, inside xterm), the picture
  gone with the alternate screen, the results file complete.

Resources: none beyond the command line. xterm 379 does not answer CSI 14 t and CSI 16 t with its
default window operations (allowWindowOps false), but it answers XTSMGRAPHICS (the graphics
geometry, current and maximum), which the program asks first and trusts first; so no
-xrm 'XTerm*allowWindowOps: true' is needed, and a user's xterm needs none either.

Usage: e2e_xterm.py PROGRAM NODES_FILE [CASE_NAME_SUBSTRING]
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    EXIT_GRAPHICS_FAILURE, EXIT_NORMAL, GRAPHICS_FAILURE_LINE, Cases, Failure, Skipped, Workdir,
    Xvfb, environment, expect, read_png, reduced_picture, run_piped, wait_for)

PROGRAM = os.path.abspath(sys.argv[1])
NODES = os.path.abspath(sys.argv[2])
ARGUMENTS = ["--plot", "--png", "pic.png", "nodes.dat", "out.txt"]
VT340 = ["-ti", "vt340"]
FONT = ["-fa", "DejaVu Sans Mono"]
LIGHT_CYAN, MAGENTA = 11, 5
# The 16 colours of the graphics screen, to see the spline's colour before the --png picture
# (written when the run ends) gives the palette.
PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]

# Inside xterm: the terminal's modes, the program, its exit code, the modes again; then xterm is
# kept open (its screen can be looked at) until the test ends it. The files the test waits for
# appear whole (written under another name, then moved): the test reads one as soon as it is there.
WRAPPER = """stty -a > stty-before
echo "$WINDOWID" > window-id.tmp && mv window-id.tmp window-id
"$@" 2> err.txt
echo $? > rc.tmp && mv rc.tmp rc
stty -a > stty-after.tmp && mv stty-after.tmp stty-after
exec sleep 60
"""


def expect_modes_kept(workdir):
    """The terminal's modes inside xterm (stty -a) after the run as before it, lines that differ
    shown."""
    def modes(name):
        return workdir.read(name).decode(errors="replace").splitlines()
    before, after = modes("stty-before"), modes("stty-after")
    differing = [f"before: {b!r} after: {a!r}" for b, a in zip(before, after) if a != b]
    expect(before == after, "stty -a inside xterm as before the run", differing or [after])


def rgb_of(path, crop=None):
    """Width, height and the RGB bytes of a picture file (a part of it with crop "WxH+X+Y")."""
    command = ["convert", str(path)] + (["-crop", crop, "+repage"] if crop else [])
    size = subprocess.run(command + ["-format", "%w %h", "info:"], capture_output=True, text=True,
                          check=True).stdout.split()
    data = subprocess.run(command + ["-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    return int(size[0]), int(size[1]), data


def indices_of(rgb, palette):
    """Each RGB pixel as the first palette index whose colour it is within 1 a channel (255:
    none)."""
    near = {}
    for index, colour in enumerate(palette):
        for dr in (-1, 0, 1):
            for dg in (-1, 0, 1):
                for db in (-1, 0, 1):
                    near.setdefault((colour[0] + dr, colour[1] + dg, colour[2] + db), index)
    return bytes(near.get((rgb[i], rgb[i + 1], rgb[i + 2]), 255) for i in range(0, len(rgb), 3))


def find_picture(shot, shot_width, shot_height, picture, width, height, search=8):
    """The offset (x, y) within `search` pixels of the top left where the index picture stands in
    the screenshot's indices, or None."""
    for y0 in range(search + 1):
        for x0 in range(search + 1):
            if x0 + width > shot_width or y0 + height > shot_height:
                continue
            if all(shot[(y0 + y) * shot_width + x0:(y0 + y) * shot_width + x0 + width]
                   == picture[y * width:(y + 1) * width] for y in range(height)):
                return x0, y0
    return None


class XtermRun:
    """xterm with the given options on its own Xvfb, running the program through WRAPPER."""

    def __init__(self, workdir, server, options, arguments=ARGUMENTS):
        self.workdir, self.server = workdir, server
        workdir.write("wrapper.sh", WRAPPER.encode())
        self.env = environment(DISPLAY=server.display)
        inner = ["env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SPLINE_PLOT_IN=auto",
                 "sh", "wrapper.sh", PROGRAM] + arguments
        self.process = subprocess.Popen(
            ["xterm"] + options + ["-geometry", "80x25", "-l", "-lf", workdir.file("xterm.log"),
                                   "-e"] + inner, cwd=workdir.path,
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)

    def window(self):
        if not wait_for(lambda: self.workdir.exists("window-id")
                        and self.workdir.read("window-id").strip(), 10):
            raise Failure("xterm did not start the program")
        return self.workdir.read("window-id").decode().strip()

    def screenshot(self, name):
        path = self.workdir.file(name)
        subprocess.run(["import", "-window", self.window(), path], env=self.env,
                       capture_output=True, timeout=20)
        return path

    def key(self, name):
        """A key into xterm's window through XTEST: the pointer onto it first (xterm refuses
        events sent to its window)."""
        window = self.window()
        subprocess.run(["xdotool", "mousemove", "--window", window, "20", "20"], env=self.env,
                       capture_output=True, timeout=10)
        subprocess.run(["xdotool", "key", name], env=self.env, capture_output=True, timeout=10)

    def exit_code(self, timeout=10):
        if not wait_for(lambda: self.workdir.exists("stty-after"), timeout):
            return None
        return int(self.workdir.read("rc").decode().strip())

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def expected_results():
    with Workdir(nodes=NODES) as workdir:
        done = run_piped([PROGRAM, "nodes.dat", "out.txt"], workdir.path)
        if done.returncode != 0:
            raise Failure("the command-line run for the results failed: " + done.describe())
        return workdir.read("out.txt")


def shown_picture(run):
    """The screenshot's size and RGB bytes once the picture has stood still (two shots alike, the
    spline's colour in them)."""
    last = None
    for attempt in range(40):
        shot = run.screenshot("shot-%d.png" % attempt)
        shot_width, shot_height, rgb = rgb_of(shot)
        indices = indices_of(rgb, PALETTE)
        if LIGHT_CYAN in indices and rgb == last:
            return shot_width, shot_height, rgb
        last = rgb
        time.sleep(0.1)
    raise Failure("no still picture with the spline's colour appeared in xterm's window")


def plot_case(options, reduced_to):
    """A picture run: the screenshot against the --png picture (reduced_to: the size the program
    reduces it to, None for the whole picture), then a key ends the run."""
    if shutil.which("xterm") is None:
        raise Skipped("xterm is not installed (scripts/install-deps.sh installs it)")
    results = expected_results()
    with Xvfb("1280x1024x24") as server, Workdir(nodes=NODES) as workdir:
        run = XtermRun(workdir, server, VT340 + FONT + options)
        try:
            shot_width, shot_height, shot_rgb = shown_picture(run)
            expect(run.process.poll() is None and not workdir.exists("rc"), "the key wait goes on")
            run.key("space")
            code = run.exit_code()
            after = run.screenshot("after.png")
        finally:
            run.close()
        expect(code == EXIT_NORMAL, "a key in xterm's window ends the run with 0", [code])
        expect_modes_kept(workdir)
        _, _, after_rgb = rgb_of(after)
        expect(LIGHT_CYAN not in indices_of(after_rgb, PALETTE),
               "the picture is gone with the alternate screen")
        expect(workdir.read("out.txt") == results, "the results file is complete")
        width, height, palette, png = read_png(workdir.read("pic.png"))
        expect((width, height) == (640, 480), "the --png picture is 640x480", [(width, height)])
        if reduced_to is not None:
            png = reduced_picture(png, *reduced_to)
            width, height = reduced_to
            expect(b"reduced to %dx%d" % reduced_to in workdir.read("err.txt"),
                   "the reduction said on standard error", [workdir.read("err.txt")])
        # Colours the same in the palette (the background is light grey, as colour 7) count as one.
        first = [palette.index(colour) for colour in palette]
        png = bytes(first[index] for index in png)
        shot = indices_of(shot_rgb, palette)
        offset = find_picture(shot, shot_width, shot_height, png, width, height)
        expect(offset is not None, "the screenshot holds the picture pixel for pixel (%dx%d), "
               "colours within 1 a channel" % (width, height))
        print("     (the picture at %s in xterm's %dx%d window)" % (offset, shot_width, shot_height))
        if reduced_to is not None:
            expect(LIGHT_CYAN in shot and MAGENTA in shot,
                   "both curves in the screenshot (light cyan and magenta pixels)")


def plain_xterm():
    if shutil.which("xterm") is None:
        raise Skipped("xterm is not installed (scripts/install-deps.sh installs it)")
    with Xvfb("1280x1024x24") as server, Workdir(nodes=NODES) as workdir:
        run = XtermRun(workdir, server, FONT + ["-fs", "14"], ["--plot", "nodes.dat", "out.txt"])
        try:
            code = run.exit_code()
        finally:
            run.close()
        expect(code == EXIT_GRAPHICS_FAILURE, "exit 1", [code])
        log = workdir.read("xterm.log") if workdir.exists("xterm.log") else b""
        expect(GRAPHICS_FAILURE_LINE.encode() in log, "the BGI line on xterm's screen (its log)",
               [log[-300:]])
        expect_modes_kept(workdir)


cases = Cases()
cases.table("xterm -ti vt340", [
    ("DejaVu Sans Mono 14: the whole picture", ["-fs", "14"], None),
    ("DejaVu Sans Mono 7: reduced to 416x312", ["-fs", "7"], (416, 312)),
])(plot_case)
cases.add("a plain xterm: the graphics failure", plain_xterm)


if __name__ == "__main__":
    sys.exit(cases.run(sys.argv[3] if len(sys.argv) > 3 else None))
