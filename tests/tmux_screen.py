"""A program in a tmux pane of its own server (its own socket), and the pane read back as a grid of
cells with their SGR colours from `capture-pane -e`. Used by the tmux test and the screenshots."""
import os
import re
import shutil
import subprocess
import tempfile
import time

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
            codes = [int(p) if p else 0 for p in m.group(1).split(";")] if m.end() <= len(line) else []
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


class Pane:
    """One tmux server on a socket in a temporary folder, one session running command."""

    def __init__(self, command, cwd, env, columns=80, rows=25):
        self.folder = tempfile.mkdtemp(prefix="spline-tmux-")
        self.socket = os.path.join(self.folder, "socket")
        self.columns, self.rows = columns, rows
        self.env = dict(env)
        subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-s", "p", "-x", str(columns), "-y", str(rows), "-c", cwd, command,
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
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.02)
        return condition()

    def dead(self):
        return self.tmux("display", "-p", "-t", "p", "#{pane_dead}").strip() == "1"

    def close(self):
        self.tmux("kill-server")
        shutil.rmtree(self.folder, ignore_errors=True)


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
    put_text(s, 26, 9, "Программа сплайн-интерполяции", YELLOW)
    put_text(s, 21, 11, "Разработчик : впишите себя...", YELLOW)
    put_text(s, 36, 17, "Внимание!", RED)
    put_text(s, 16, 18, "  Файл исходных данных должен быть заранее создан", WHITE)
    put_text(s, 7, 19, "                  и находиться в текущем каталоге", WHITE)
    return s


def prompt_screen(second_field_text=""):
    s = blank_screen(GREY_BG)
    paint(s, 5, 5, 61, 8, BLACK_BG)
    paint(s, 4, 4, 60, 7, BLUE_BG)
    put_text(s, 5, 5, "Введите  имя  файла  исходных  данных ", YELLOW)
    paint(s, 45, 5, 58, 5, CYAN_BG)
    paint(s, 5, 11, 61, 14, BLACK_BG)
    paint(s, 4, 10, 60, 13, BLUE_BG)
    put_text(s, 5, 11, "Введите  имя  файла  результатов расчета ", YELLOW)
    paint(s, 46, 11, 58, 11, CYAN_BG)
    put_text(s, 46, 11, second_field_text, BLACK)
    return s


def differences(grid, expected):
    """Cells where the pane differs from the expected screen (text, background, text colour)."""
    found = []
    for row, (line, wanted_line) in enumerate(zip(grid, expected), 1):
        for column, ((char, fg, bg), (w_char, w_fg, w_bg)) in enumerate(zip(line, wanted_line), 1):
            if char != w_char or bg != w_bg or (w_fg is not None and w_char != " " and fg != w_fg):
                found.append(f"column {column} row {row}: {char!r} {fg}/{bg}, "
                             f"wanted {w_char!r} {w_fg}/{w_bg}")
    return found
