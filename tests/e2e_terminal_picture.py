#!/usr/bin/env python3
"""The plot shown in the terminal when no window can be: the program on a pseudo-terminal of its
own that answers its questions as the terminals measured do (xterm -ti vt340 with two fonts, foot,
kitty with text areas small and large, a plain xterm, none, late, with keys typed ahead, a
resize, a stop and a continue) or as a hostile one would (sizes beyond any screen, a graphics
area larger than the text area), the picture decoded from the byte stream and compared index for
index with the --png picture of the same run (enlarged or reduced as the text area asks). A
hostile terminal too: malformed replies at the key wait, replies as the run ends (what the next
reader of the terminal gets is read from the pseudo-terminal), a signal at the first question.

Usage: e2e_terminal_picture.py PROGRAM NODES_FILE
"""
import base64
import fcntl
import os
import re
import select
import signal
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (  # noqa: E402
    EXIT_GRAPHICS_FAILURE, GRAPHICS_FAILURE_LINE, Cases, JobRun, PtyRun, Skipped, Workdir,
    environment, expect, is_raw, read_png, reduced_picture, run_piped, wait_for)

LISTING = sys.argv[1:] == ["--list"]  # the cases' names only, one a line (CMake makes a test of each)
PROGRAM = None if LISTING else os.path.abspath(sys.argv[1])
NODES = None if LISTING else os.path.abspath(sys.argv[2])
FIRST_QUESTIONS = b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c"
SIZE_QUESTIONS = b"\x1b[?2;1;0S\x1b[?2;4;0S\x1b[14t\x1b[16t\x1b[c"
XTERM_VT340 = b"\x1b[?63;1;2;4;6;9;15;16;22;28c"
XTERM = b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
ARGUMENTS = ["--plot", "--png", "pic.png", "nodes.dat", "out.txt"]


def decode_sixel(data):
    """Width, height, the registers {index: (r%, g%, b%)} and the indices (-1: not drawn)."""
    match = re.match(rb'\x1bP0;1;0q"1;1;(\d+);(\d+)', data)
    assert match, data[:40]
    width, height = int(match.group(1)), int(match.group(2))
    body = data[match.end():data.index(b"\x1b\\")]
    pixels = [-1] * (width * height)
    registers = {}
    tokens = re.finditer(rb"#(\d+)(?:;2;(\d+);(\d+);(\d+))?|!(\d+)([?-~])|([?-~])|(\$)|(-)", body)
    x = band = colour = 0
    for token in tokens:
        if token.group(1) is not None:
            colour = int(token.group(1))
            if token.group(2) is not None:
                registers[colour] = tuple(int(token.group(i)) for i in (2, 3, 4))
            continue
        if token.group(8):
            x = 0
            continue
        if token.group(9):
            x, band = 0, band + 6
            continue
        count, char = (int(token.group(5)), token.group(6)) if token.group(5) else (1, token.group(7))
        bits = char[0] - 63
        for _ in range(count):
            for row in range(6):
                if bits >> row & 1:
                    pixels[(band + row) * width + x] = colour
            x += 1
    return width, height, registers, pixels


def start(workdir, env=None, arguments=ARGUMENTS):
    values = {"SPLINE_PLOT_IN": "auto"}
    values.update(env or {})
    return PtyRun([PROGRAM] + arguments, workdir.path, environment(**values), record_stty=False)


def sixel_of(output):
    begin = output.index(b"\x1bP0;1;0q")
    return output[begin:output.index(b"\x1b\\", begin) + 2]


def check_sixel_is_the_png(workdir, output):
    width, height, registers, pixels = decode_sixel(sixel_of(output))
    png_width, png_height, palette, png = read_png(workdir.read("pic.png"))
    expect((width, height) == (png_width, png_height), "the picture's size", [(width, height)])
    expect(pixels == list(png), "the sixel picture is the PNG index for index")
    for index, (red, green, blue) in enumerate(palette):
        expect(all(abs(p - round(c * 100 / 255)) <= 0 for p, c in zip(registers[index], (red, green, blue))),
               "register %d is the palette's colour in whole percents" % index, [registers[index]])


def answered(workdir, first, sizes, env=None, arguments=ARGUMENTS):
    """A run whose terminal answers the first questions with first and the size questions with
    sizes (None: never asked); the run after its picture, waiting for a key."""
    run = start(workdir, env, arguments)
    expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked", [run.output[-200:]])
    run.send(first)
    if sizes is not None:
        expect(run.read_until(SIZE_QUESTIONS), "its sizes are asked", [run.output[-200:]])
        run.send(sizes)
    return run


cases = Cases()


@cases.case("xterm -ti vt340 with a 12x24 font: the whole picture, once, the terminal given back")
def xterm_vt340():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340,
                       b"\x1b[?2;0;960;600S\x1b[?2;0;1000;1000S" + XTERM_VT340)
        expect(run.read_until(b"\x1b\\", timeout=5), "a picture is drawn")
        run.pump(0.2)
        expect(run.process.poll() is None, "the key wait goes on")
        run.send(b" ")
        code = run.finish()
        expect(code == 0, "exit 0", [code, run.output[-300:]])
        out = run.output
        expect(out.index(b"\x1b[?1049h") < out.index(b"\x1bP0;1;0q") < out.rindex(b"\x1b[?1049l"),
               "the picture on the alternate screen, left at the end")
        expect(out.count(b"\x1bP0;1;0q") == 1, "drawn once")
        expect(b'"1;1;640;480' in out, "640x480")
        check_sixel_is_the_png(workdir, out)
        expect(b"reduced" not in out, "nothing said of a reduction")
        shown = out[out.index(b"\x1b[?1049h"):out.rindex(b"\x1b[?1049l")]
        expect(b"\x1b[?25l" in shown and b"\x1b[?25h" not in shown,
               "the cursor hidden while the picture is shown", [shown[-60:]])
        expect(out.rindex(b"\x1b[?25h") > out.rindex(b"\x1b[?1049l"), "... and shown at the end")


@cases.case("xterm -ti vt340 with the 6x13 font: reduced to 416x312, and said so")
def xterm_small_font():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340,
                       b"\x1b[?2;0;480;325S\x1b[?2;0;1000;1000S" + XTERM_VT340)
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        run.send(b"q")
        code = run.finish()
        expect(code == 0, "exit 0", [code])
        width, height, _, pixels = decode_sixel(sixel_of(run.output))
        expect((width, height) == (416, 312), "416x312", [(width, height)])
        expect(-1 not in pixels, "every pixel drawn")
        expect(11 in pixels and 5 in pixels and 15 in pixels, "spline, derivative and axes stay")
        expect(b"reduced to 416x312; a larger window or font shows it whole" in run.output,
               "the reduction said on standard error", [run.output[-400:]])


@cases.case("foot: sizes from CSI 14 t, reduced to 448x336")
def foot():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, b"\x1b[?62;4;22c",
                       b"\x1b[4;350;560t\x1b[6;14;7t\x1b[?62;4;22c")
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        run.send(b"q")
        expect(run.finish() == 0, "exit 0")
        width, height, _, _ = decode_sixel(sixel_of(run.output))
        expect((width, height) == (448, 336), "448x336", [(width, height)])


def kitty_pictures(output):
    """The PNG pictures kitty's protocol sent: the row the cursor was moved to before each, the
    keys of its first chunk, the PNG's bytes."""
    chunks = re.finditer(rb"(?:\x1b\[(\d+);1H)?\x1b_G([^;\x1b]*);([A-Za-z0-9+/=]*)\x1b\\", output)
    pictures = []
    for chunk in chunks:
        row, keys, data = chunk.groups()
        if keys.startswith(b"a=T"):
            pictures.append([int(row) if row else None, keys, data])
        elif keys.startswith(b"m=") and pictures:
            pictures[-1][2] += data
    return [(row, keys, base64.b64decode(data)) for row, keys, data in pictures]


def enlarged_picture(pixels, factor, width=640, height=480):
    """Each pixel of a width x height picture a factor x factor block."""
    out = bytearray()
    for y in range(height):
        row = bytes(b for b in pixels[y * width:(y + 1) * width] for _ in range(factor))
        out += row * factor
    return bytes(out)


def check_kitty_picture(workdir, output, size, factor, cell_height):
    """The picture sent by kitty's protocol, in strips of whole text rows (cell_height pixels)
    one below the other, each placed at its own size (no cells given: one pixel of it on one
    pixel of the screen): size (w, h), the --png picture with each pixel a factor x factor block
    (factor 0: reduced as for sixel)."""
    pictures = kitty_pictures(output)
    expect(pictures, "a picture sent")
    strips, top = [], 0
    png_width, png_height, png_palette, png = read_png(workdir.read("pic.png"))
    expect((png_width, png_height) == (640, 480), "the --png picture is 640x480")
    for row, keys, png_bytes in pictures:
        expect(keys in (b"a=T,f=100,t=d,q=2,m=0", b"a=T,f=100,t=d,q=2,m=1"),
               "placed at its own size: no cells, so nothing scaled", [keys])
        expect(row == 1 + top // cell_height and top % cell_height == 0,
               "each strip starts on the text row below the one before", [row, top])
        width, height, palette, pixels = read_png(png_bytes)
        expect(palette == png_palette, "the palette of the --png picture")
        expect(width == size[0], "the strip's width", [width, size])
        strips.append(bytes(pixels))
        top += height
    expect((size[0], top) == size, "the picture's size", [top, size])
    if top != size[1]:
        return
    pixels = b"".join(strips)
    if factor == 0:
        expect(pixels == bytes(reduced_picture(png, *size)),
               "the --png picture reduced: each pixel the first colour of its block")
    else:
        expect(pixels == enlarged_picture(png, factor),
               "each pixel of the --png picture a %dx%d block" % (factor, factor))
    return len(pictures)


@cases.table("kitty: the PNG in base64 chunks, shown pixel for pixel at a whole factor", [
    ("720x450 (cells of 9x18): the picture reduced to 576x432, and said so",
     b"\x1b[4;450;720t\x1b[6;18;9t", (576, 432), 0, 18, 1),
    ("1440x900 (cells of 18x36): the whole picture, not enlarged",
     b"\x1b[4;900;1440t\x1b[6;36;18t", (640, 480), 1, 36, 1),
    ("1280x800 (cells of 16x32): the whole picture, not stretched into cells",
     b"\x1b[4;800;1280t\x1b[6;32;16t", (640, 480), 1, 32, 1),
    ("2560x1600 (cells of 32x64): enlarged 3 times, in two strips",
     b"\x1b[4;1600;2560t\x1b[6;64;32t", (1920, 1440), 3, 64, 2),
])
def kitty(sizes, size, factor, cell_height, strips):
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, b"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", sizes + b"\x1b[?62;c")
        expect(run.read_until(b"\x1b[%d;1H" % min(-(-size[1] // cell_height) + 1, 25)),
               "a picture is sent, the cursor below it", [run.output[-200:]])
        run.send(b"q")
        expect(run.finish() == 0, "exit 0")
        sent = check_kitty_picture(workdir, run.output, size, factor, cell_height)
        expect(sent == strips, "the strips", [sent])
        if factor == 0:
            expect(b"reduced to %dx%d; a larger window or font shows it whole" % size
                   in run.output, "the reduction said on standard error", [run.output[-400:]])
        else:
            expect(b"reduced" not in run.output, "nothing said of a reduction")
        expect(b"\x1bP" not in run.output, "no sixel")


@cases.case("a plain xterm (no sixel): the graphics failure as before, no size questions")
def plain_xterm():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM, None, arguments=["--plot", "nodes.dat", "out.txt"])
        code = run.finish()
        expect(code == EXIT_GRAPHICS_FAILURE, "exit 1", [code])
        expect(GRAPHICS_FAILURE_LINE.encode() in run.output, "the failure line")
        expect(SIZE_QUESTIONS not in run.output, "no size questions")


@cases.case("a terminal that answers nothing: the failure after about a second")
def silent():
    with Workdir(nodes=NODES) as workdir:
        run = start(workdir, arguments=["--plot", "nodes.dat", "out.txt"])
        expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked")
        asked = time.monotonic()
        code = run.finish()
        took = time.monotonic() - asked
        expect(code == EXIT_GRAPHICS_FAILURE, "exit 1", [code])
        expect(0.8 < took < 1.8, "about one second", [took])
        expect(GRAPHICS_FAILURE_LINE.encode() in run.output, "the failure line")


@cases.case("size replies that come late: a picture at 640x480, the late replies are no key")
def late():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, None)
        expect(run.read_until(SIZE_QUESTIONS), "its sizes are asked")
        expect(run.read_until(b"\x1b\\", timeout=3), "a picture is drawn without them")
        run.send(b"\x1b[?2;0;960;600S\x1b[?2;0;1000;1000S" + XTERM_VT340 + b"\x1b_Gi=31;OK\x1b\\")
        run.pump(0.4)
        expect(run.process.poll() is None, "the late replies end no key wait")
        run.send(b"q")
        expect(run.finish() == 0, "exit 0 after the key")
        width, height, _, _ = decode_sixel(sixel_of(run.output))
        expect((width, height) == (640, 480), "640x480", [(width, height)])


@cases.case("a key typed ahead of the replies stays a key: it ends the key wait")
def typed_ahead():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, b"x" + XTERM_VT340, b"\x1b[?2;0;960;600S" + XTERM_VT340)
        code = run.finish(timeout=5)
        expect(code == 0, "exit 0 with no key sent after the replies", [code])
        expect(b"\x1bP0;1;0q" in run.output, "the picture was shown first")


@cases.case("a resize shows the picture again")
def resize():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, b"\x1b[?2;0;960;600S" + XTERM_VT340)
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        run.set_mark()
        fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        os.killpg(run.process.pid, signal.SIGWINCH)
        expect(run.read_until(b"\x1bP0;1;0q"), "drawn again")
        run.send(b"q")
        expect(run.finish() == 0, "exit 0")


def sixel_after_mark(run):
    """The sixel picture drawn after the run's mark, decoded; None when none came whole."""
    if not run.read_until(b"\x1bP0;1;0q", timeout=5) or not run.read_until(b"\x1b\\", timeout=5):
        return None
    return decode_sixel(sixel_of(run.since_mark()))


def stop_by_the_shell(workdir):
    """SIGTSTP to the program, run as the foreground job of a shell with job control (a stop
    signal to an orphaned process group would be discarded); the shell's fg continues it."""
    job = JobRun(workdir, environment(SPLINE_PLOT_IN="auto"), PROGRAM, arguments=ARGUMENTS)
    return job, job.run, job.stop, job.resume, job.finish


def stop_by_sigstop(workdir):
    """SIGSTOP and SIGCONT to the program on its own terminal, the modes set back meanwhile as a
    shell does at a stop."""
    run = start(workdir)

    def stop():
        os.killpg(run.process.pid, signal.SIGSTOP)
        time.sleep(0.1)
        termios.tcsetattr(run.slave, termios.TCSANOW, run.modes_before)

    def resume():
        run.set_mark()
        os.killpg(run.process.pid, signal.SIGCONT)
    return None, run, stop, resume, run.finish


@cases.table("a stop and a continue during the key wait: the picture drawn again", [
    ("SIGTSTP from a shell with job control, then fg", stop_by_the_shell),
    ("SIGSTOP, then SIGCONT", stop_by_sigstop),
])
def stop_and_continue(how):
    with Workdir(nodes=NODES) as workdir:
        job, run, stop, resume, finish = how(workdir)
        try:
            if job is not None:
                job.find_program()
            expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked", [run.output[-200:]])
            run.send(XTERM_VT340)
            expect(run.read_until(SIZE_QUESTIONS), "its sizes are asked")
            run.send(b"\x1b[?2;0;960;600S\x1b[?2;0;1000;1000S" + XTERM_VT340)
            expect(run.read_until(b"\x1b\\", timeout=5), "a picture is drawn")
            run.pump(0.2)
            expect(is_raw(run.modes()), "raw during the key wait")
            stop()
            if job is not None:
                expect(run.modes() == run.modes_before, "while stopped: the modes of before the run")
            resume()
            again = sixel_after_mark(run)
            expect(again is not None, "after the continue the picture is drawn again",
                   [run.since_mark()[-200:]])
            expect(b"\x1b[2J" in run.since_mark().split(b"\x1bP0;1;0q")[0],
                   "... on a cleared screen")
            expect(wait_for(lambda: is_raw(run.modes())), "after the continue: raw again")
            run.pump(0.2)
            expect(run.process.poll() is None, "the key wait goes on")
            run.send(b" ")
            code = finish()
        finally:
            if job is not None:
                job.close()
            else:
                run.close()
        expect(code == 0, "a key ends the run with 0", [code])
        expect(run.modes_after == run.modes_before, "the modes after the run are those of before")
        expect(run.output.count(b"\x1b[?1049l") >= 1 and
               run.output.rindex(b"\x1b[?1049l") > run.output.rindex(b"\x1bP0;1;0q"),
               "the alternate screen left at the end")
        if again is not None:
            width, height, _, pixels = again
            png_width, png_height, _, png = read_png(workdir.read("pic.png"))
            expect((width, height, pixels) == (png_width, png_height, list(png)),
                   "the picture drawn again is the --png picture")


def bytes_read(run):
    """How many bytes the program has read so far, by all its reads (rchar of /proc/PID/io)."""
    with open("/proc/%d/io" % run.process.pid) as io:
        return int(next(line for line in io if line.startswith("rchar:")).split()[1])


def send_and_see_it_read(run, data, timeout=5.0):
    """Sends data and waits until the program has read as many bytes (it reads nothing else
    meanwhile: it waits for the terminal), so that what is sent next comes in a later read."""
    before = bytes_read(run)
    run.send(data)
    deadline = time.monotonic() + timeout
    while bytes_read(run) < before + len(data):
        if time.monotonic() > deadline:
            return False
        run.pump(0.001)
    return True


AFTER_THE_RUN = b"typed after the run\n"


def left_for_the_next_reader(run):
    """After the run: what the next program to read the terminal gets before a line typed now
    (the line itself must come, so the check can see what is there)."""
    os.write(run.master, AFTER_THE_RUN)
    got = b""
    deadline = time.monotonic() + 5
    while not got.endswith(AFTER_THE_RUN) and time.monotonic() < deadline:
        if select.select([run.slave], [], [], 0.1)[0]:
            got += os.read(run.slave, 4096)
        run.pump(0)
    expect(got.endswith(AFTER_THE_RUN), "a line typed after the run reaches the next reader",
           [got[-200:]])
    return got[:-len(AFTER_THE_RUN)]


@cases.table("a signal while the first reply is awaited: its own end, no word of pictures", [
    ("SIGTERM", signal.SIGTERM, 128 + signal.SIGTERM),
    ("SIGINT (Ctrl-Break)", signal.SIGINT, 255),
])
def signal_at_the_first_question(number, code_wanted):
    with Workdir(nodes=NODES) as workdir:
        run = start(workdir, arguments=["--plot", "nodes.dat", "out.txt"])
        expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked")
        os.kill(run.process.pid, number)
        code = run.finish()
        expect(code == code_wanted, "exit %d" % code_wanted, [code])
        after = run.output[run.output.index(FIRST_QUESTIONS) + len(FIRST_QUESTIONS):]
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", after)
        expect(text.strip() == b"", "no text: no line of natspline's, no run-time error line",
               [after[-300:]])
        expect(run.modes_after == run.modes_before, "the modes of before the run")
        expect(after.endswith(b"\x1b[?25h"), "the cursor shown", [after[-100:]])
        reference = run_piped([PROGRAM, "nodes.dat", "whole.txt"], workdir.path, env=environment())
        expect(reference.returncode == 0 and workdir.read("out.txt") == workdir.read("whole.txt"),
               "the results file complete")


@cases.table("a malformed reply during the key wait is no key: only the key sent after it ends the wait", [
    ("DA1 cut short", b"\x1b[?63;1;2"),
    ("a cell report cut short", b"\x1b[6;24"),
    ("invalid UTF-8 inside DA1", b"\x1b[?63;1;\xff\xfe;4c"),
    ("XTSMGRAPHICS of 300 bytes", b"\x1b[?2;0;" + b"9" * 300 + b"S"),
    ("kitty's answer of 300 bytes", b"\x1b_Gi=31;" + b"E" * 300 + b"\x1b\\"),
])
def malformed_reply(reply):
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, b"\x1b[?2;0;960;600S" + XTERM_VT340)
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        run.send(reply)
        run.pump(0.5)
        expect(run.process.poll() is None, "the key wait goes on after the reply",
               [run.process.poll(), run.output[-200:]])
        run.send(b"q")
        code = run.finish()
        expect(code == 0, "the key ends it with 0", [code])


@cases.table("keys that look like replies still end the key wait", [
    ("Alt+x", b"\x1bx"),
    ("Ctrl+PageDown", b"\x1b[6;5~"),
    ("Alt+_", b"\x1b_"),
])
def keys_like_replies(key):
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, b"\x1b[?2;0;960;600S" + XTERM_VT340)
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        run.send(key)
        code = run.finish()
        expect(code == 0, "the key ends the wait with 0", [code])


@cases.case("a first reply that comes as the run ends is read, not left for the next program")
def first_reply_at_the_end():
    with Workdir(nodes=NODES) as workdir:
        run = start(workdir, arguments=["--plot", "nodes.dat", "out.txt"])
        expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked")
        run.set_mark()
        # The wait for the first reply is over when the run gives the terminal back.
        expect(run.read_until(b"\x1b[?25h", timeout=5), "the terminal given back")
        os.write(run.master, XTERM)
        code = run.finish()
        expect(code == EXIT_GRAPHICS_FAILURE, "exit 1", [code])
        expect(GRAPHICS_FAILURE_LINE.encode() in run.output, "the failure line")
        left = left_for_the_next_reader(run)
        expect(left == b"", "nothing of the reply left in the terminal's input", [left])


@cases.case("size replies that come after the last key are read, not left for the next program")
def size_replies_after_the_key():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, None)
        expect(run.read_until(SIZE_QUESTIONS), "its sizes are asked")
        expect(run.read_until(b"\x1b\\", timeout=3), "a picture is drawn without them")
        expect(send_and_see_it_read(run, b"q"), "the key is read")
        os.write(run.master, b"\x1b[?2;0;960;600S\x1b[?2;0;1000;1000S" + XTERM_VT340)
        code = run.finish()
        expect(code == 0, "exit 0", [code])
        left = left_for_the_next_reader(run)
        expect(left == b"", "nothing of the replies left in the terminal's input", [left])


@cases.case("every question answered: keys typed after the last key reach the next program")
def keys_after_the_last_key():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, b"\x1b[?2;0;960;600S" + XTERM_VT340)
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        expect(send_and_see_it_read(run, b"q"), "the key is read")
        os.write(run.master, b"ls\r")
        code = run.finish()
        expect(code == 0, "exit 0", [code])
        left = left_for_the_next_reader(run)
        expect(left == b"ls\r", "the keys typed after the last key are there", [left])


@cases.case("kitty answering its graphics query after DA1: the picture, nothing left unread")
def kitty_late():
    with Workdir(nodes=NODES) as workdir:
        run = start(workdir)
        expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked")
        expect(send_and_see_it_read(run, b"\x1b[?62;c"), "DA1 is read before kitty's answer is sent")
        run.send(b"\x1b_Gi=31;OK\x1b\\")
        expect(run.read_until(SIZE_QUESTIONS), "its sizes are asked", [run.output[-200:]])
        run.send(b"\x1b[4;900;1440t\x1b[6;36;18t\x1b[?62;c")
        expect(run.read_until(b"m=0;"), "a picture is sent", [run.output[-200:]])
        run.send(b"q")
        code = run.finish()
        expect(code == 0, "exit 0", [code, run.output[-300:]])
        expect(b"\x1bP" not in run.output, "no sixel")
        left = left_for_the_next_reader(run)
        expect(left == b"", "nothing left in the terminal's input", [left])


@cases.case("tmux, screen: no questions, a note, the failure")
def multiplexers():
    for env in ({"TMUX": "/tmp/tmux-0/default,1,0"}, {"STY": "1.pts-0.host"}, {"TERM": "screen.xterm"},
                {"TERM": "tmux-256color"}):
        with Workdir(nodes=NODES) as workdir:
            run = start(workdir, env, ["--plot", "nodes.dat", "out.txt"])
            code = run.finish()
            expect(code == EXIT_GRAPHICS_FAILURE, "exit 1", [env, code])
            expect(b"\x1b[c" not in run.output, "no question", [env])
            expect(b"pictures do not reach the terminal through tmux or screen: --png FILE" in run.output,
                   "the note", [env, run.output[-300:]])


@cases.case("--plot-in=window and SPLINE_PLOT_IN=window ask nothing, and the option beats the variable")
def window_only():
    for env, arguments in (({}, ["--plot-in=window"]), ({"SPLINE_PLOT_IN": "window"}, []),
                           ({"SPLINE_PLOT_IN": "terminal"}, ["--plot-in", "window"])):
        with Workdir(nodes=NODES) as workdir:
            run = start(workdir, env, arguments + ["--plot", "nodes.dat", "out.txt"])
            code = run.finish()
            expect(code == EXIT_GRAPHICS_FAILURE, "exit 1", [env, arguments, code])
            expect(b"\x1b[c" not in run.output, "no question", [env, arguments])


@cases.case("a display that cannot be opened: the terminal next")
def dead_display():
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, b"\x1b[?2;0;960;600S" + XTERM_VT340,
                       env={"DISPLAY": ":97"}, arguments=["--plot", "nodes.dat", "out.txt"])
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        run.send(b"q")
        expect(run.finish() == 0, "exit 0")


@cases.case("the dialogue: the picture after the answers, the screen drawn again after it")
def dialogue():
    from e2e_harness import type_answers
    with Workdir(nodes=NODES) as workdir:
        run = PtyRun(PROGRAM, workdir.path, environment(SPLINE_PLOT_IN="terminal"), record_stty=False)
        type_answers(run)
        expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked", [run.output[-300:]])
        run.send(XTERM_VT340)
        expect(run.read_until(SIZE_QUESTIONS), "its sizes are asked")
        run.send(b"\x1b[?2;0;960;600S" + XTERM_VT340)
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        run.send(b"q")
        code = run.finish()
        expect(code == 0, "exit 0", [code, run.output[-300:]])
        expect(b"\x1b[?1049l" in run.output, "the alternate screen left")


# The replies of a terminal that overstates its graphics area: XTSMGRAPHICS 16384x16384 current
# and maximum, while its text area is 880x575 pixels in 80x25 cells of 11x23.
OVERSTATED_GEOMETRY = b"\x1b[?2;0;16384;16384S\x1b[?2;0;16384;16384S"
OVERSTATED_SIZES = OVERSTATED_GEOMETRY + b"\x1b[4;575;880t\x1b[6;23;11t"


def set_window_pixels(run, width, height):
    """TIOCGWINSZ's pixels of the run's terminal (its cells as they are)."""
    rows, columns, _, _ = struct.unpack("HHHH", fcntl.ioctl(run.slave, termios.TIOCGWINSZ, b"\0" * 8))
    fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, width, height))


@cases.table("a hostile terminal's sizes: bounded to a real screen, read by consistency", [
    ("XTSMGRAPHICS of 2^31: no size, 640x480", XTERM_VT340,
     b"\x1b[?2;0;2147483648;2147483648S\x1b[?2;0;2147483648;2147483648S", None, "sixel", (640, 480)),
    ("CSI 14 t of 99999999999: TIOCGWINSZ's 800x500, 640x480", b"\x1b[?62;4;22c",
     b"\x1b[4;99999999999;99999999999t", (800, 500), "sixel", (640, 480)),
    ("CSI 16 t of 9999999: TIOCGWINSZ's 1600x1000, 1280x960", b"\x1b[?62;4;22c",
     b"\x1b[6;9999999;9999999t", (1600, 1000), "sixel", (1280, 960)),
    ("TIOCGWINSZ of 65535x65535: no size, 640x480", b"\x1b[?62;4;22c", b"", (65535, 65535),
     "sixel", (640, 480)),
    ("graphics area overstated, kitty's protocol: 640x480 at its own size", b"\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c",
     OVERSTATED_SIZES, (880, 575), "kitty", (640, 480)),
    ("graphics area overstated, sixel", b"\x1b[?62;4;22c", OVERSTATED_SIZES, (880, 575), "sixel",
     (640, 480)),
    ("graphics area overstated, sixel, no CSI 16 t", b"\x1b[?62;4;22c",
     OVERSTATED_GEOMETRY + b"\x1b[4;575;880t", None, "sixel", (640, 480)),
    ("graphics area overstated, sixel, TIOCGWINSZ only", b"\x1b[?62;4;22c", OVERSTATED_GEOMETRY,
     (880, 575), "sixel", (640, 480)),
])
def hostile_sizes(first, sizes, window_pixels, protocol, size):
    with Workdir(nodes=NODES) as workdir:
        run = start(workdir)
        if window_pixels is not None:
            set_window_pixels(run, *window_pixels)
        expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked", [run.output[-200:]])
        run.send(first)
        expect(run.read_until(SIZE_QUESTIONS), "its sizes are asked", [run.output[-200:]])
        run.send(sizes + first[first.index(b"\x1b[?"):])
        expect(run.read_until(b"m=0;" if protocol == "kitty" else b"\x1bP0;1;0q", timeout=5),
               "a picture is sent", [run.output[-300:]])
        run.pump(0.3)
        run.send(b"q")
        code = run.finish()
        expect(code == 0, "exit 0 after a key", [code, run.output[-300:]])
        if protocol == "kitty":
            check_kitty_picture(workdir, run.output, size, 1, 23)
        else:
            width, height, _, pixels = decode_sixel(sixel_of(run.output))
            expect((width, height) == size, "the picture's size", [(width, height), size])
            if size == (640, 480):
                check_sixel_is_the_png(workdir, run.output)


@cases.table("a picture of 16000x12000 (a text area of 16384 pixels a side), the terminal not reading", [
    ("a key ends the sending and the run", "key"),
    ("SIGTERM ends it", "SIGTERM"),
])
def large_picture(how):
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, b"\x1b[4;16384;16384t" + XTERM_VT340,
                       arguments=["--plot", "nodes.dat", "out.txt"])
        expect(run.read_until(b'\x1bP0;1;0q"1;1;16000;12000'), "a picture of 16000x12000 is sent",
               [run.output[-300:]])
        # Nothing read from here on: the terminal's buffer fills and the program's writes wait.
        time.sleep(0.3)
        if how == "key":
            os.write(run.master, b"q")
        else:
            os.killpg(run.process.pid, signal.SIGTERM)
        code = run.finish()
        expect(code == (0 if how == "key" else 143), "the run's end", [code, run.output[-300:]])
        picture = sixel_of(run.output)
        expect(picture.count(b"-") < 12000 // 6 - 1, "the picture cut short, not sent whole",
               [picture.count(b"-"), len(picture)])
        expect(run.modes_after == run.modes_before, "the terminal's modes given back")
        expect(run.output.rindex(b"\x1b[?1049l") > run.output.rindex(b"\x1bP0;1;0q"),
               "the alternate screen left after the picture")


@cases.table("kitty's protocol without libpng: said, and sixel when the terminal has it", [
    ("kitty's protocol only: the graphics failure", b"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", False),
    ("kitty's protocol and sixel: the picture in sixel", b"\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c", True),
])
def kitty_without_libpng(first, sixel):
    if os.environ.get("SPLINE_PNG_LINKED") == "ON":
        raise Skipped("libpng is linked into the program")
    with Workdir(nodes=NODES) as workdir:
        run = start(workdir, {"SPLINE_PNG_LIBRARY": "libpng-not-here.so.16"},
                    ["--plot", "nodes.dat", "out.txt"])
        expect(run.read_until(FIRST_QUESTIONS), "the terminal is asked", [run.output[-200:]])
        run.send(first)
        if sixel:
            expect(run.read_until(SIZE_QUESTIONS), "its sizes are asked")
            run.send(b"\x1b[4;575;880t\x1b[6;23;11t\x1b[?62;4;22c")
            expect(run.read_until(b"\x1bP0;1;0q"), "a sixel picture is drawn", [run.output[-300:]])
            run.pump(0.3)
            run.send(b"q")
        code = run.finish(timeout=5)
        expect(code == (0 if sixel else EXIT_GRAPHICS_FAILURE), "the run's end", [code, run.output[-300:]])
        said = (b"natspline: the picture for kitty's protocol cannot be made: libpng cannot be loaded "
                b"(libpng-not-here.so.16")
        expect(said in run.output, "the loader's reason said", [run.output[-400:]])
        expect(b"\x1b_Ga=T" not in run.output, "no picture for kitty's protocol")
        if sixel:
            expect(b"; it is shown in sixel" in run.output, "... and that sixel shows it")
            width, height, _, pixels = decode_sixel(sixel_of(run.output))
            expect((width, height) == (640, 480) and 11 in pixels, "the plot in sixel at 640x480")
        else:
            expect(GRAPHICS_FAILURE_LINE.encode() in run.output, "the failure line")
            expect(b"shows no pictures" not in run.output, "not said to show no pictures")


@cases.table("the reduction note tells the size last shown", [
    ("resized to 100x40: reduced to 600x450", (40, 100), b"reduced to 600x450"),
    ("resized to 120x45: shown whole, nothing said", (45, 120), None),
])
def note_of_the_last_size(cells, note):
    with Workdir(nodes=NODES) as workdir:
        run = answered(workdir, XTERM_VT340, b"\x1b[?2;0;480;325S\x1b[?2;0;1000;1000S" + XTERM_VT340)
        expect(run.read_until(b"\x1b\\"), "a picture is drawn")
        run.set_mark()
        fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", cells[0], cells[1], 0, 0))
        os.killpg(run.process.pid, signal.SIGWINCH)
        again = sixel_after_mark(run)
        expect(again is not None, "drawn again")
        run.send(b"q")
        expect(run.finish() == 0, "exit 0")
        after = run.output[run.output.rindex(b"\x1b[?1049l"):]
        expect(b"416x312" not in run.output, "the first size is not said", [after[-300:]])
        if note is None:
            expect(b"reduced" not in run.output, "no reduction said", [after[-300:]])
            expect(again is not None and again[:2] == (640, 480), "shown whole")
        else:
            expect(note + b"; a larger window or font shows it whole" in after,
                   "the last size said after the picture", [after[-300:]])
            expect(again is not None and again[:2] == (600, 450), "shown at 600x450")


if __name__ == "__main__":
    if LISTING:
        print("\n".join(name for name, _, _ in cases.cases))
        sys.exit(0)
    sys.exit(cases.run(sys.argv[3] if len(sys.argv) > 3 else None))
