#!/usr/bin/env python3
"""Pictures of the dialogue for the documentation: the program runs in a tmux pane of 80x25, the
pane is captured with its colours (capture-pane -e) and drawn cell by cell into a PNG with
ImageMagick, in the 16 colours of the text screen.

Usage: screenshots_terminal.py PROGRAM NODES_FILE OUTPUT_FOLDER
"""
import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_harness import Pane, Workdir, environment  # noqa: E402

CELL_WIDTH, CELL_HEIGHT, FONT_SIZE = 10, 20, 16


def monospace_font():
    """The font file of DejaVu Sans Mono (fonts-dejavu-core), as fontconfig finds it."""
    found = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans Mono"],
                           capture_output=True, text=True).stdout.strip()
    return found or "DejaVu-Sans-Mono"


# SGR colour codes as the text screen's 16 colours.
PALETTE = {
    30: "#000000", 31: "#AA0000", 32: "#00AA00", 33: "#AA5500", 34: "#0000AA", 35: "#AA00AA",
    36: "#00AAAA", 37: "#AAAAAA", 90: "#555555", 91: "#FF5555", 92: "#55FF55", 93: "#FFFF55",
    94: "#5555FF", 95: "#FF55FF", 96: "#55FFFF", 97: "#FFFFFF", 39: "#AAAAAA",
}


def colour(code, background):
    if background:
        code = 49 if code == 49 else code - 10
        if code == 49:
            return "#000000"
    return PALETTE.get(code, "#AAAAAA")


def render(grid, cursor, path):
    rows, columns = len(grid), len(grid[0])
    commands = [f"viewbox 0 0 {columns * CELL_WIDTH} {rows * CELL_HEIGHT}",
                f"font '{monospace_font()}'", f"font-size {FONT_SIZE}", "text-antialias 1"]
    for r, line in enumerate(grid):
        for c, (char, fg, bg) in enumerate(line):
            x, y = c * CELL_WIDTH, r * CELL_HEIGHT
            commands.append(f"fill '{colour(bg, True)}' rectangle {x},{y} "
                            f"{x + CELL_WIDTH - 1},{y + CELL_HEIGHT - 1}")
            if char != " ":
                text = char.replace("\\", "\\\\").replace("'", "\\'")
                commands.append(f"fill '{colour(fg, False)}' text {x},{y + CELL_HEIGHT - 5} '{text}'")
    column, row = cursor  # the cursor as an underline that stands out from the cell
    under = colour(grid[row - 1][column - 1][2], True)
    light = sum(int(under[i:i + 2], 16) for i in (1, 3, 5)) > 3 * 0x80
    x, y = (column - 1) * CELL_WIDTH, row * CELL_HEIGHT
    commands.append(f"fill '{'#000000' if light else '#FFFFFF'}' rectangle {x},{y - 4} "
                    f"{x + CELL_WIDTH - 1},{y - 2}")
    with tempfile.NamedTemporaryFile("w", suffix=".mvg", delete=False, encoding="utf-8") as f:
        f.write("\n".join(commands) + "\n")
        mvg = f.name
    try:
        subprocess.run(["convert", f"mvg:{mvg}", path], check=True)
    finally:
        os.unlink(mvg)


def main():
    program, nodes, output = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(output, exist_ok=True)
    with Workdir(prefix="spline-shots-", nodes=nodes) as work:
        take_pictures(program, str(work.path), output)


def take_pictures(program, workdir, output):
    pane = Pane(shlex.quote(program), workdir, environment())
    try:
        if not pane.wait(lambda: pane.cursor() == (3, 10) and pane.text(36, 17, 9) == "Внимание!"):
            sys.exit("the title screen did not appear")
        render(pane.grid(), pane.cursor(), os.path.join(output, "title-screen.png"))
        pane.send("Enter")
        pane.wait(lambda: pane.cursor() == (45, 5))
        pane.send("nodes.dat", literal=True)
        pane.send("Enter")
        pane.wait(lambda: pane.cursor() == (46, 11))
        pane.send("результат", literal=True)
        if not pane.wait(lambda: pane.cursor() == (55, 11)):
            sys.exit("the prompt screen did not appear")
        render(pane.grid(), pane.cursor(), os.path.join(output, "prompt-screen.png"))
        pane.send("C-c")
    finally:
        pane.close()


if __name__ == "__main__":
    main()
