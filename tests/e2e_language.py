#!/usr/bin/env python3
"""End-to-end tests of the program's languages: what it says beyond the dialogue and the report
(--help, the usage errors, the diagnostics, the warnings, the hints) is Russian under a Russian
locale and exactly the English of the C locale under C.UTF-8 and en_US.UTF-8; the dialogue's
screens, the report, the run-time error line and the graphics failure's line are the same bytes
under every locale; numbers in a message keep their point under LC_ALL=ru_RU.UTF-8.

The Russian locale is generated for the tests into a folder of their own (localedef, LOCPATH):
the machine needs none installed. The Linux program reads its catalogue from the build folder
(SPLINE_LOCALE_DIR=BUILD/locale) or, with --installed, from where the package put it; the
Windows program under wine (SPLINE_EMULATOR) takes its UI language from LANG, the node command
of the web build its language from LANG, both with the catalogue built in.

Usage: e2e_language.py [--installed] PROGRAM [CASE_NAME_SUBSTRING]
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import script_main  # noqa: E402
from e2e_harness import (  # noqa: E402
    EXIT_DATA_REFUSED, EXIT_GRAPHICS_FAILURE, EXIT_NORMAL, EXIT_USAGE, GRAPHICS_FAILURE_LINE,
    RUNTIME_FILE_NOT_FOUND, RUNTIME_INVALID_NUMERIC_FORMAT, Cases, Workdir, answers, check,
    emulated_web, emulated_windows, environment, expect, run_piped)

PROGRAM = None  # set by main()
INSTALLED = "--installed" in sys.argv
if INSTALLED:
    sys.argv.remove("--installed")

CASES = Cases()
case = CASES.case
table = CASES.table

RUSSIAN = "ru_RU.UTF-8"
_LOCALES = {}


def program_byte_order():
    """The byte order of the program's C library, for its compiled locales: an ELF program's own
    (EI_DATA: 2 is big-endian, as on s390x), else this machine's."""
    try:
        with open(PROGRAM, "rb") as program:
            head = program.read(6)
    except OSError:
        head = b""
    if head[:4] == b"\x7fELF" and len(head) == 6:
        return "big" if head[5] == 2 else "little"
    return sys.byteorder


def locale_folder():
    """A folder holding the ru_RU.UTF-8, en_US.UTF-8 and C.UTF-8 locales (the program's LC_CTYPE,
    which another processor's C library finds only here), made once by localedef (package
    `locales`) in the byte order the program's C library reads."""
    if "path" not in _LOCALES:
        folder = tempfile.mkdtemp(prefix="spline-locales-")
        order = "--big-endian" if program_byte_order() == "big" else "--little-endian"
        for name in ("ru_RU", "en_US", "C"):
            made = subprocess.run(["localedef", order, "-i", name, "-f", "UTF-8",
                                   os.path.join(folder, name + ".UTF-8")],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            check(made.returncode in (0, 1) and os.path.isdir(os.path.join(folder, name + ".UTF-8")),
                  "localedef made no %s.UTF-8: %s" % (name, made.stdout.decode(errors="replace")))
        _LOCALES["path"] = folder
    return _LOCALES["path"]


def language_environment(**values):
    """The harness's environment (LANG=C.UTF-8, no LC_ variable) with the generated locales and
    the build's catalogue, then `values`."""
    extra = {"LOCPATH": locale_folder()}
    if not INSTALLED and not emulated_windows() and not emulated_web():
        extra["SPLINE_LOCALE_DIR"] = str(Path(PROGRAM).resolve().parent / "locale")
    extra.update(values)
    return environment(**extra)


def run(work, arguments, env, stdin=b""):
    return run_piped([PROGRAM] + arguments, work.path, stdin, env=env)


NODES = b"0 0\r\n1 1\r\n2 0\r\n"
# (label, arguments, files of the folder, extra environment, exit code, English, Russian): the
# standard error's bytes under C.UTF-8 and under ru_RU.UTF-8.
MESSAGES = [
    ("an unknown option", ["--bogus", "nodes.dat"], {}, {}, EXIT_USAGE,
     "natspline: unknown option '--bogus'; usage: natspline [--plot] [--plot-in=WHERE] [--png FILE] "
     "[--svg FILE] [--utf8 | --cp866] [--eval FILE] INPUT [RESULTS] (natspline --help says more)\n",
     "natspline: неизвестный параметр «--bogus»; использование: natspline [--plot] [--plot-in=ГДЕ] "
     "[--png ФАЙЛ] [--svg ФАЙЛ] [--utf8 | --cp866] [--eval ФАЙЛ] ДАННЫЕ [РЕЗУЛЬТАТЫ] "
     "(подробнее: natspline --help)\n"),
    ("an option without its file", ["--png"], {}, {}, EXIT_USAGE,
     "natspline: option '--png' needs a file name; usage: natspline [--plot] [--plot-in=WHERE] "
     "[--png FILE] [--svg FILE] [--utf8 | --cp866] [--eval FILE] INPUT [RESULTS] (natspline --help "
     "says more)\n",
     "natspline: параметру «--png» нужно имя файла; использование: natspline [--plot] "
     "[--plot-in=ГДЕ] [--png ФАЙЛ] [--svg ФАЙЛ] [--utf8 | --cp866] [--eval ФАЙЛ] ДАННЫЕ "
     "[РЕЗУЛЬТАТЫ] (подробнее: natspline --help)\n"),
    ("a decimal comma", ["nodes.dat"], {"nodes.dat": b"0 0\n0,5 1\n"}, {}, RUNTIME_INVALID_NUMERIC_FORMAT,
     "natspline: nodes.dat:2:1: '0,5' is not a number: the decimal mark is a point (printf, awk and "
     "seq write commas in a Russian locale; run them with LC_NUMERIC=C) (run-time error 106)\n",
     "natspline: nodes.dat:2:1: '0,5' — не число: десятичный разделитель — точка (printf, awk и "
     "seq в русской локали пишут запятые; запускайте их с LC_NUMERIC=C) (ошибка выполнения 106)\n"),
    ("a file not there", ["absent.dat"], {}, {}, RUNTIME_FILE_NOT_FOUND,
     "natspline: cannot open 'absent.dat': No such file or directory (run-time error 002)\n",
     "natspline: не удаётся открыть «absent.dat»: Нет такого файла или каталога (ошибка "
     "выполнения 002)\n"),
    ("two nodes of one abscissa: the point stays", ["nodes.dat"], {"nodes.dat": b"0 0\n2.5 1\n2.5 5\n"},
     {}, 200,
     "natspline: X[1] = X[2] = 2.5: two nodes with one abscissa, at node 1 (between X[0] = 0, "
     "X[1] = 2.5 and X[2] = 2.5), solving for the coefficients c (run-time error 200)\n",
     "natspline: X[1] = X[2] = 2.5: два узла с одной абсциссой, в узле 1 (между X[0] = 0, "
     "X[1] = 2.5 и X[2] = 2.5), при решении системы для коэффициентов c (ошибка выполнения 200)\n"),
    ("a slope beyond storage: the point stays", ["nodes.dat"], {"nodes.dat": b"0 0\n1e-20 1.5e38\n"},
     {}, 205,
     "natspline: 1.5e+58 is too large for a stored real, in the coefficients of interval 1 (from "
     "X[0] = 0 to X[1] = 1e-20) (run-time error 205)\n",
     "natspline: 1.5e+58 — слишком большое число для хранимого вещественного, в коэффициентах "
     "интервала 1 (от X[0] = 0 до X[1] = 1e-20) (ошибка выполнения 205)\n"),
    ("a picture of one node", ["--png", "p.png", "nodes.dat"], {"nodes.dat": b"5 5\n"}, {},
     EXIT_DATA_REFUSED,
     "natspline: a picture is drawn only on two nodes or more; the input data holds 1: no picture "
     "was written\n",
     "natspline: рисунок строится только по двум узлам и более; узлов во входных данных: 1; "
     "рисунок не записан\n"),
    ("a warning of the settings", ["nodes.dat", "res.txt"], {"nodes.dat": NODES},
     {"SPLINE_PLOT_IN": "sideways"}, EXIT_NORMAL,
     "natspline: warning: SPLINE_PLOT_IN='sideways' is none of auto, window, terminal: auto\n",
     "natspline: предупреждение: SPLINE_PLOT_IN='sideways' — ни auto, ни window, ни terminal: "
     "взято auto\n"),
    ("a node's value on the next line", ["nodes.dat", "res.txt"], {"nodes.dat": b"0\n0\n1 1\n"}, {},
     EXIT_NORMAL,
     "natspline: warning: nodes.dat:1: node 0 takes its value F from the next line\n",
     "natspline: предупреждение: nodes.dat:1: значение F узла 0 взято из следующей строки\n"),
    ("fewer than two nodes for the plot", ["--plot", "nodes.dat", "res.txt"], {"nodes.dat": b"5 5\n"},
     {}, EXIT_NORMAL,
     "natspline: fewer than two nodes: no plot is drawn\n",
     "natspline: меньше двух узлов: график не строится\n"),
    ("no display for the plot", ["--plot", "nodes.dat", "res.txt"], {"nodes.dat": NODES}, {},
     EXIT_GRAPHICS_FAILURE,
     GRAPHICS_FAILURE_LINE + "\nnatspline: no display: --png FILE\n",
     GRAPHICS_FAILURE_LINE + "\nnatspline: нет дисплея: --png ФАЙЛ\n"),
]


@table("messages", MESSAGES)
def messages(arguments, files, extra, code, english, russian):
    if emulated_windows() and "no display" in english:
        return  # the Windows program has its window wherever it runs
    for lang, expected in (("C.UTF-8", english), (RUSSIAN, russian), ("en_US.UTF-8", english)):
        with Workdir() as work:
            for name, data in files.items():
                work.write(name, data)
            done = run(work, arguments, language_environment(LANG=lang, **extra))
            expect(done.returncode == code, "LANG=%s: exit %d" % (lang, code), [done.describe()])
            expect(done.stderr == expected.encode(), "LANG=%s: standard error %r" % (lang, expected),
                   [done.stderr.decode(errors="replace")])


@case("the locale's variables as gettext reads them")
def variables():
    # (environment, Russian?): LC_ALL over LC_MESSAGES over LANG; LANGUAGE where the locale is
    # not C; LC_NUMERIC alone changes nothing.
    rows = [
        ({"LANG": "C.UTF-8", "LC_MESSAGES": RUSSIAN}, True),
        ({"LANG": RUSSIAN, "LC_ALL": "C.UTF-8"}, False),
        ({"LANG": RUSSIAN, "LC_MESSAGES": "C"}, False),
        ({"LANG": "C.UTF-8", "LC_ALL": RUSSIAN}, True),
        ({"LANG": "C.UTF-8", "LANGUAGE": "ru"}, False),
        ({"LANG": "C.UTF-8", "LC_NUMERIC": RUSSIAN}, False),
    ]
    if not emulated_windows():  # the Windows program takes wine's UI language, which is LANG's
        rows.append(({"LANG": "en_US.UTF-8", "LANGUAGE": "ru:en"}, True))
    for values, russian in rows:
        if emulated_windows() and ("LANGUAGE" in values or "LC_MESSAGES" in values):
            continue
        with Workdir() as work:
            done = run(work, ["--bogus"], language_environment(**values))
            said = done.stderr.decode(errors="replace")
            expect(("неизвестный параметр" in said) == russian and ("unknown option" in said) != russian,
                   "%s: %s" % (values, "Russian" if russian else "English"), [said])


@case("--help and --version")
def help_text():
    with Workdir() as work:
        english = run(work, ["--help"], language_environment(LANG="C.UTF-8"))
        russian = run(work, ["--help"], language_environment(LANG=RUSSIAN))
        check(english.returncode == 0 and russian.returncode == 0, "both exit 0")
        expect(english.stdout.startswith(b"usage: natspline [--plot]"), "C.UTF-8: English", [english.stdout])
        text = russian.stdout.decode()
        expect(text.startswith("использование: natspline [--plot] [--plot-in=ГДЕ]"), "Russian usage", [text])
        # The option names stay as they are typed.
        for option in ("--plot", "--plot-in=ГДЕ", "--png ФАЙЛ", "--svg ФАЙЛ", "--utf8", "--cp866",
                       "--eval ФАЙЛ", "-h, --help", "-V, --version", "SPLINE_PLOT_IN", "natspline(1)"):
            expect(option in text, "the Russian help names %s" % option)
        versions = [run(work, ["--version"], language_environment(LANG=lang)).stdout
                    for lang in ("C.UTF-8", RUSSIAN)]
        expect(versions[0] == versions[1] and versions[0].startswith(b"natspline "), "--version is one line")


@case("the specified texts and the report are the same bytes under every locale")
def specified_texts():
    runs = {}
    for lang in ("C.UTF-8", RUSSIAN):
        env = language_environment(LANG=lang, LC_ALL=lang)
        with Workdir() as work:
            work.write("nodes.dat", NODES)
            work.write("bad.dat", b"0 0\n0,5 1\n")
            dialogue = run(work, [], env, answers("nodes.dat", "res.txt"))
            report = work.read("res.txt")
            line = run(work, ["nodes.dat", "line.txt"], env)
            fault = run(work, ["bad.dat"], env)
            utf8 = run(work, ["--utf8", "nodes.dat"], env)
            runs[lang] = (dialogue.stdout, dialogue.returncode, dialogue.stderr.split(b"\n")[0], report,
                          work.read("line.txt"), fault.stdout, utf8.stdout)
    english, russian = runs["C.UTF-8"], runs[RUSSIAN]
    names = ("the dialogue's screens", "the dialogue's exit", "the dialogue's first line on standard error",
             "the dialogue's report", "the report", "the run-time error line", "the report on standard output")
    for name, a, b in zip(names, english, russian):
        expect(a == b, "%s: the same bytes" % name, [a[:200] if isinstance(a, bytes) else a,
                                                       b[:200] if isinstance(b, bytes) else b])
    expect(b"Runtime error 106 at 0001:001C." in english[5], "the run-time error line", [english[5]])
    if not emulated_windows():  # no display: the plot cannot be shown
        expect(english[1] == EXIT_GRAPHICS_FAILURE and english[2] == GRAPHICS_FAILURE_LINE.encode(),
               "the graphics failure's line", [english[2]])


def main():
    global PROGRAM
    code = script_main(__doc__, CASES, globals())
    if "path" in _LOCALES:
        shutil.rmtree(_LOCALES["path"], ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
