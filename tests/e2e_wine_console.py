#!/usr/bin/env python3
"""natspline.exe on wine's console in a tmux pane (wine draws the console's cells on the pane's
terminal): the title and prompt screens cell by cell with their colours, names typed in Cyrillic
(an input file named in Cyrillic in the test's folder), the results file's bytes, Ctrl-C at a
prompt ending with 255, a name with controls whose message the console shows whole and escaped,
and after either end the shell's line below the picture in the terminal's
default colours, the cursor shown and the terminal's modes as before the run. Needs wine and tmux;
WINEPREFIX and WINEDEBUG come from the caller.

Usage: e2e_wine_console.py NATSPLINE_EXE
"""
import os
import shlex
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    EXIT_BREAK, EXIT_GRAPHICS_FAILURE, FIRST_PROMPT, GRAPHICS_FAILURE_LINE, SECOND_PROMPT, Cases, Pane,
    Skipped,
    Workdir, differences, environment, expect, fixture)
from e2e_tmux import prompt_screen, title_screen  # noqa: E402

PROGRAM = None
WORKED_NODES = b"0 0\r\n1 1\r\n2 0\r\n4 2\r\n"  # tests/fixtures/worked.txt's nodes
STARTUP_S = 60  # a new wine prefix is made at the first start


GREY_BLANK, BLACK_BLANK = (" ", None, 47), (" ", None, 40)


def as_wine_shows(screen, written_whole=False):
    """The screen wanted as wine's console draws it on the pane's terminal.

    Wine writes a black background (colour 0) now as SGR 40, now as the terminal's default (49):
    both count as black, in the screen wanted and in the pane's.

    Wine also leaves out the change to a cell of attribute 0x07 (light grey on black) from a cell
    whose text colour is light grey too: it writes the background's code only for attributes
    other than 0x07, counting on the reset (ESC [ m) that it writes when the text colour becomes
    light grey, and that reset is not written when the text colour stays. The program's blanks
    are light grey text, so on a row written from its start (written_whole: the first picture)
    a black blank right after a grey blank, and the black blanks that follow it, keep the grey
    background: the title screen's row 21 comes as ESC [21;1H, 75 blanks with no colour code,
    then ESC [47m and 5 blanks."""
    shown = []
    for row in screen:
        line = []
        for cell in row:
            if written_whole and cell == BLACK_BLANK and line and line[-1][0] == " " and \
                    line[-1][2] == 47 and (line[-1] == GREY_BLANK or line[-1][1] == "dropped"):
                line.append((" ", "dropped", 47))
            else:
                line.append(cell)
        shown.append([(c, None if fg == "dropped" else fg, 49 if bg == 40 else bg)
                      for c, fg, bg in line])
    return shown


def start(workdir):
    """The program on wine in a pane; the pane's terminal modes (`stty -a`) are kept before and
    after it, its exit code lands in exit-code.txt, then "after" is printed where the shell's
    output follows."""
    if shutil.which("wine") is None or shutil.which("tmux") is None:
        raise Skipped("needs wine and tmux")
    command = ("stty -a > stty-before.txt; wine " + shlex.quote(PROGRAM) +
               "; code=$?; stty -a > stty-after.txt; echo $code > exit-code.tmp; "
               "mv exit-code.tmp exit-code.txt; echo after; sleep 60")  # a live pane shows its cursor
    env = environment(WINEDEBUG=os.environ.get("WINEDEBUG", "-all"))
    pane = Pane(command, workdir, env)
    expect(pane.wait(lambda: pane.cursor() == (3, 10) and pane.text(36, 17, 9) == "Внимание!",
                     timeout=STARTUP_S), "title screen shown")
    return pane


def exit_code(pane, workdir):
    exit_file = os.path.join(workdir, "exit-code.txt")
    expect(pane.wait(lambda: os.path.exists(exit_file), timeout=20), "the program ended")
    with open(exit_file) as f:
        return f.read().strip()


def screen_text(pane):
    return ["".join(c[0] for c in line) for line in pane.grid()]


def console_given_back(pane, work):
    """After the end: the shell's output in the terminal's default colours, the cursor shown, the
    terminal's modes as before the run; the rows of the shell's output, for more checks."""
    expect(pane.wait(lambda: any(t.startswith("after") for t in screen_text(pane))),
           "the shell's output follows")
    grid = pane.grid()
    text = ["".join(c[0] for c in line) for line in grid]
    row = next(i for i, t in enumerate(text) if t.startswith("after"))
    # The whole row: wine resets the colours when it ends, but the cells after the shell's text
    # keep the background the program gave the row below the picture.
    colours = {(fg, bg) for char, fg, bg in grid[row] if char != " "}
    backgrounds = {bg for _, _, bg in grid[row]}
    expect(colours == {(39, 49)} and backgrounds == {49},
           "the shell's row in the default colours", (colours, backgrounds))
    flag = pane.tmux("display", "-p", "-t", "p", "#{cursor_flag}").strip()
    expect(flag == "1", f"the cursor shown after the end (cursor_flag {flag!r})")
    before, after = work.read("stty-before.txt"), work.read("stty-after.txt")
    expect(before and before == after, "stty -a the same before and after",
           [f"before: {b}   after: {a}" for b, a in zip(before.decode().split("\n"),
                                                       after.decode().split("\n")) if a != b])
    return text, row


def dialogue():
    with Workdir(prefix="spline-wine-run-") as work:
        work.write("узлы.dat", WORKED_NODES)
        pane = start(str(work.path))
        try:
            diff = differences(as_wine_shows(pane.grid()), as_wine_shows(title_screen(), written_whole=True))
            expect(not diff, "title screen cell by cell", diff)
            pane.send("Enter")
            expect(pane.wait(lambda: pane.cursor() == (45, 5)), "first prompt, cursor in its field")
            pane.send("узлы.dat", literal=True)
            pane.send("Enter")
            expect(pane.wait(lambda: pane.cursor() == (46, 11)), "second prompt, cursor in its field")
            pane.send("итог", literal=True)
            expect(pane.wait(lambda: pane.cursor() == (50, 11)), "typed Cyrillic echoed")
            diff = differences(as_wine_shows(pane.grid()), as_wine_shows(prompt_screen("итог")))
            expect(not diff, "prompt screen cell by cell, the name black on cyan", diff)
            pane.send("Left")  # an extended key adds nothing
            pane.send("Enter")
            code = exit_code(pane, str(work.path))
            expect(code == str(EXIT_GRAPHICS_FAILURE),
                   f"without a window the plot ends with exit code 1 (got {code})")
            expect(work.exists("итог") and work.read("итог") == fixture("worked.txt"),
                   "the results file: the bytes of tests/fixtures/worked.txt")
            text, _ = console_given_back(pane, work)
            expect(any(GRAPHICS_FAILURE_LINE in t for t in text),
                   "the graphics message readable after the end", text)
            expect(any(SECOND_PROMPT.rstrip() in t for t in text),
                   "the prompt screen stays readable after the end", text)
        finally:
            pane.close()


def ctrl_c_at_a_prompt():
    with Workdir(prefix="spline-wine-run-") as work:
        pane = start(str(work.path))
        try:
            pane.send("Enter")
            expect(pane.wait(lambda: pane.cursor() == (45, 5)), "first prompt, cursor in its field")
            pane.send("аб", literal=True)
            expect(pane.wait(lambda: pane.cursor() == (47, 5)), "typed Cyrillic echoed")
            pane.send("C-c")
            code = exit_code(pane, str(work.path))
            expect(code == str(EXIT_BREAK), f"Ctrl-C at a prompt: exit code 255 (got {code})")
            text, after = console_given_back(pane, work)
            prompt = next((i for i, t in enumerate(text) if FIRST_PROMPT.rstrip() in t), None)
            expect(prompt is not None and after > prompt,
                   "the prompt screen stays, the shell's output below it", text)
            made = [n for n in work.names() if not n.startswith("stty-")]
            expect(made == ["exit-code.txt"], "no file made", made)
        finally:
            pane.close()


def hostile_name_on_the_console():
    """A name that would set the terminal's title and start a control sequence (OSC 2, BEL, C1
    CSI in UTF-8), given on the command line: its message reaches wine's console whole, every
    control shown as \\xNN, and the pane's title stays."""
    if shutil.which("wine") is None or shutil.which("tmux") is None:
        raise Skipped("needs wine and tmux")
    with Workdir(prefix="spline-wine-run-") as work:
        name = "x\x1b]2;PWNED\x07\u009b31m"
        command = ("printf '\\033]2;before\\007'; wine " + shlex.quote(PROGRAM) + " " +
                   shlex.quote(name) + " r.txt; code=$?; echo $code > exit-code.tmp; "
                   "mv exit-code.tmp exit-code.txt; echo after; sleep 60")
        pane = Pane(command, str(work.path), environment(WINEDEBUG=os.environ.get("WINEDEBUG", "-all")))
        try:
            code = exit_code(pane, str(work.path))
            # Windows takes no name with a control character: path not found.
            expect(code == "3", f"an invalid name: run-time error 3 (got {code})")
            expect(pane.wait(lambda: "after" in pane.tmux("capture-pane", "-p", "-t", "p")),
                   "the shell's output follows")
            shown = pane.tmux("capture-pane", "-p", "-J", "-t", "p")
            line = "natspline: cannot open 'x\\x1b]2;PWNED\\x07\\xc2\\x9b31m': "
            expect(line in shown, "the message whole, its controls escaped", shown.splitlines()[:4])
            title = pane.tmux("display", "-p", "-t", "p", "#{pane_title}").strip()
            expect(title == "before", f"the pane's title stays (got {title!r})")
        finally:
            pane.close()


def main():
    global PROGRAM
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    PROGRAM = os.path.abspath(sys.argv[1])
    cases = Cases()
    cases.add("the dialogue on wine's console", dialogue)
    cases.add("Ctrl-C at a prompt on wine's console", ctrl_c_at_a_prompt)
    cases.add("a name with controls: its message on wine's console", hostile_name_on_the_console)
    return cases.run(sys.argv[2] if len(sys.argv) > 2 else None)


if __name__ == "__main__":
    sys.exit(main())
