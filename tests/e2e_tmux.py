#!/usr/bin/env python3
"""The built program in a tmux pane (a terminal emulator of its own server): the title screen and
the prompt screen cell by cell with their colours, the names typed, the results file, the exit
code, and `stty -a` before and after the run.

Usage: e2e_tmux.py PROGRAM NODES_FILE
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_screen  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
NODES = os.path.abspath(sys.argv[2])

failures = []


def check(condition, what, details=()):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
        for line in list(details)[:10]:
            print("   ", line)


def main():
    workdir = tempfile.mkdtemp(prefix="spline-tmux-run-")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX")}
    env["LANG"] = "C.UTF-8"
    shutil.copy(NODES, os.path.join(workdir, "nodes.dat"))
    # The exit code's file appears (by a rename) only once everything else is written.
    command = ("stty -a > stty-before.txt; " + shlex.quote(PROGRAM) +
               "; code=$?; stty -a > stty-after.txt; echo $code > exit-code.tmp; "
               "mv exit-code.tmp exit-code.txt")
    pane = tmux_screen.Pane(command, workdir, env)
    try:
        check(pane.wait(lambda: pane.cursor() == (3, 10) and
                        pane.text(36, 17, 9) == "Внимание!"), "title screen shown")
        diff = tmux_screen.differences(pane.grid(), tmux_screen.title_screen())
        check(not diff, "title screen cell by cell", diff)

        pane.send("Enter")
        check(pane.wait(lambda: pane.cursor() == (45, 5)), "first prompt, cursor in its field")
        pane.send("nodes.dat", literal=True)
        pane.send("Enter")
        check(pane.wait(lambda: pane.cursor() == (46, 11)), "second prompt, cursor in its field")
        pane.send("рез", literal=True)
        check(pane.wait(lambda: pane.cursor() == (49, 11)), "typed Cyrillic echoed")
        diff = tmux_screen.differences(pane.grid(), tmux_screen.prompt_screen("рез"))
        check(not diff, "prompt screen cell by cell, the name black on cyan", diff)

        pane.send("Left")  # an extended key adds nothing
        pane.send("Enter")
        exit_file = os.path.join(workdir, "exit-code.txt")
        check(pane.wait(lambda: os.path.exists(exit_file), timeout=10), "the program ended")
        with open(exit_file) as f:
            code = f.read().strip()
        check(code == "1", f"without a display the plot ends with exit code 1 (got {code})")
        results = os.path.join(workdir, "рез")
        check(os.path.exists(results) and os.path.getsize(results) > 0, "results file on disk")
        with open(os.path.join(workdir, "stty-before.txt")) as f:
            before = f.read()
        with open(os.path.join(workdir, "stty-after.txt")) as f:
            after = f.read()
        check(before and before == after, "stty -a the same before and after",
              [f"before: {b}   after: {a}" for b, a in zip(before.split("\n"), after.split("\n"))
               if a != b])

        check(pane.wait(pane.dead), "pane ended")
        final = pane.grid()
        text = ["".join(c[0] for c in line) for line in final]
        check(any("BGI Error: Graphics not initialized (use InitGraph)" in t for t in text),
              "the graphics message readable after the end", text)
        check(any("Введите  имя  файла  исходных  данных" in t for t in text),
              "the prompt screen stays readable after the end")
    finally:
        pane.close()
        shutil.rmtree(workdir, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
