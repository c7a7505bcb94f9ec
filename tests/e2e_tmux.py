#!/usr/bin/env python3
"""The built program in a tmux pane (a terminal emulator of its own server): the title screen and
the prompt screen cell by cell with their colours, the names typed, the results file, the exit
code, and `stty -a` before and after the run.

Usage: e2e_tmux.py PROGRAM NODES_FILE
"""
import os
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    EXIT_GRAPHICS_FAILURE, FIRST_PROMPT, GRAPHICS_FAILURE_LINE, PROGRAM_TITLE, SECOND_PROMPT,
    Cases, Pane, Workdir, differences, environment, expect)

PROGRAM = NODES = None  # from the command line (main); the screens' tables are imported elsewhere


# The screens of the dialogue as the table of the program's layout gives them: for every cell the
# background's SGR code, and where there is text, the text and its foreground code.
GREY_BG, BLACK_BG, BLUE_BG, CYAN_BG = 47, 40, 44, 46
YELLOW, RED, WHITE, BLACK = 93, 31, 97, 30


def blank_screen(background, columns=80, rows=25):
    return [[(" ", None, background) for _ in range(columns)] for _ in range(rows)]


def paint(screen, x1, y1, x2, y2, background):
    for row in range(y1, y2 + 1):
        for column in range(x1, x2 + 1):
            screen[row - 1][column - 1] = (" ", None, background)


def put_text(screen, column, row, text, fg):
    for i, char in enumerate(text):
        screen[row - 1][column - 1 + i] = (char, fg, screen[row - 1][column - 1 + i][2])


def title_screen():
    s = blank_screen(GREY_BG)
    paint(s, 8, 8, 75, 21, BLACK_BG)
    paint(s, 7, 7, 74, 20, BLUE_BG)
    put_text(s, 26, 9, PROGRAM_TITLE, YELLOW)
    put_text(s, 21, 11, "Разработчик : впишите себя...", YELLOW)
    put_text(s, 36, 17, "Внимание!", RED)
    put_text(s, 16, 18, "  Файл исходных данных должен быть заранее создан", WHITE)
    put_text(s, 7, 19, "                  и находиться в текущем каталоге", WHITE)
    return s


def prompt_screen(second_field_text=""):
    s = blank_screen(GREY_BG)
    paint(s, 5, 5, 61, 8, BLACK_BG)
    paint(s, 4, 4, 60, 7, BLUE_BG)
    put_text(s, 5, 5, FIRST_PROMPT, YELLOW)
    paint(s, 45, 5, 58, 5, CYAN_BG)
    paint(s, 5, 11, 61, 14, BLACK_BG)
    paint(s, 4, 10, 60, 13, BLUE_BG)
    put_text(s, 5, 11, SECOND_PROMPT, YELLOW)
    paint(s, 46, 11, 58, 11, CYAN_BG)
    put_text(s, 46, 11, second_field_text, BLACK)
    return s


def dialogue_in_a_pane():
    with Workdir(prefix="spline-tmux-run-", nodes=NODES) as work:
        run_in_a_pane(str(work.path))


def run_in_a_pane(workdir):
    # The exit code's file appears (by a rename) only once everything else is written.
    command = ("stty -a > stty-before.txt; " + shlex.quote(PROGRAM) +
               "; code=$?; stty -a > stty-after.txt; echo $code > exit-code.tmp; "
               "mv exit-code.tmp exit-code.txt")
    pane = Pane(command, workdir, environment())
    try:
        expect(pane.wait(lambda: pane.cursor() == (3, 10) and
                         pane.text(36, 17, 9) == "Внимание!"), "title screen shown")
        diff = differences(pane.grid(), title_screen())
        expect(not diff, "title screen cell by cell", diff)

        pane.send("Enter")
        expect(pane.wait(lambda: pane.cursor() == (45, 5)), "first prompt, cursor in its field")
        pane.send("nodes.dat", literal=True)
        pane.send("Enter")
        expect(pane.wait(lambda: pane.cursor() == (46, 11)), "second prompt, cursor in its field")
        pane.send("рез", literal=True)
        expect(pane.wait(lambda: pane.cursor() == (49, 11)), "typed Cyrillic echoed")
        diff = differences(pane.grid(), prompt_screen("рез"))
        expect(not diff, "prompt screen cell by cell, the name black on cyan", diff)

        pane.send("Left")  # an extended key adds nothing
        pane.send("Enter")
        exit_file = os.path.join(workdir, "exit-code.txt")
        expect(pane.wait(lambda: os.path.exists(exit_file), timeout=10), "the program ended")
        with open(exit_file) as f:
            code = f.read().strip()
        expect(code == str(EXIT_GRAPHICS_FAILURE),
               f"without a display the plot ends with exit code 1 (got {code})")
        results = os.path.join(workdir, "рез")
        expect(os.path.exists(results) and os.path.getsize(results) > 0, "results file on disk")
        with open(os.path.join(workdir, "stty-before.txt")) as f:
            before = f.read()
        with open(os.path.join(workdir, "stty-after.txt")) as f:
            after = f.read()
        expect(before and before == after, "stty -a the same before and after",
               [f"before: {b}   after: {a}" for b, a in zip(before.split("\n"), after.split("\n"))
                if a != b])

        expect(pane.wait(pane.dead), "pane ended")
        final = pane.grid()
        text = ["".join(c[0] for c in line) for line in final]
        expect(any(GRAPHICS_FAILURE_LINE in t for t in text),
               "the graphics message readable after the end", text)
        expect(any(FIRST_PROMPT.rstrip() in t for t in text),
               "the prompt screen stays readable after the end")
    finally:
        pane.close()


def failure_keeps_the_screen():
    """With no display, in a pane whose terminal shows no pictures (tmux answers so, taken here for
    a plain terminal): the device's line, then the reasons and the hint in one line that fits, so
    that the prompt screen the user typed into stays in view above them."""
    with Workdir(prefix="spline-tmux-run-", nodes=NODES) as work:
        workdir = str(work.path)
        command = ("env -u TMUX -u STY TERM=xterm-256color SPLINE_PLOT_IN=auto " +
                   shlex.quote(PROGRAM) + " 2>&1; echo $? > exit-code.tmp; "
                   "mv exit-code.tmp exit-code.txt")
        pane = Pane(command, workdir, environment())
        try:
            expect(pane.wait(lambda: pane.cursor() == (3, 10)), "title screen shown")
            pane.send("Enter")
            expect(pane.wait(lambda: pane.cursor() == (45, 5)), "first prompt")
            pane.send("nodes.dat", literal=True)
            pane.send("Enter")
            expect(pane.wait(lambda: pane.cursor() == (46, 11)), "second prompt")
            pane.send("res.txt", literal=True)
            pane.send("Enter")
            exit_file = os.path.join(workdir, "exit-code.txt")
            expect(pane.wait(lambda: os.path.exists(exit_file), timeout=10), "the program ended")
            with open(exit_file) as f:
                code = f.read().strip()
            expect(code == str(EXIT_GRAPHICS_FAILURE), f"exit code 1 (got {code})")
            expect(pane.wait(pane.dead), "pane ended")
            text = ["".join(c[0] for c in line).rstrip() for line in pane.grid()]
            device = [row for row, line in enumerate(text) if line == GRAPHICS_FAILURE_LINE]
            expect(len(device) == 1, "the device's line once", text)
            after = [line for line in text[device[0] + 1:] if line] if device else []
            hint = after[0] if after else ""
            expect(hint.startswith("natspline: no display, and the terminal shows no pictures")
                   and hint.endswith(": SPLINE_PLOT_PNG=FILE"),
                   "then the reasons and the dialogue's hint in one line", after)
            expect(len(after) <= 2 and all(not line.startswith("natspline") for line in after[1:]),
                   "nothing more of the program's below it", after)
            expect(any(FIRST_PROMPT.rstrip() in line for line in text[:device[0]] if device) and
                   any(SECOND_PROMPT.rstrip() in line for line in text),
                   "both prompts of the screen typed into still in view", text)
        finally:
            pane.close()


def main():
    global PROGRAM, NODES
    PROGRAM, NODES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    cases = Cases()
    cases.add("the dialogue in a tmux pane", dialogue_in_a_pane)
    cases.add("no display, no pictures: one line of hints, the screen stays", failure_keeps_the_screen)
    return cases.run()


if __name__ == "__main__":
    sys.exit(main())
