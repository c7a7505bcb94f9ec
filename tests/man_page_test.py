#!/usr/bin/env python3
"""The manual page: groff reads it without a single warning, and its EXIT STATUS names every exit
code of the table of ends in platform/limits.h (the signals' codes as 128 + the signal). A
translated page (docs/natspline.LANG.1) is read as UTF-8 (groff -k -Tutf8), and holds the English
page's sections, options and variables, one for one.

Usage: man_page_test.py docs/natspline[.LANG].1 platform/limits.h
"""
import re
import shutil
import signal
import subprocess
import sys


def signal_comment(limits):
    """The comment lines right above the declaration of EXIT_SIGNAL_BASE, as one line."""
    lines = limits.split("constexpr int EXIT_SIGNAL_BASE", 1)[0].splitlines()
    comment = []
    while lines and lines[-1].strip().startswith("//"):
        comment.insert(0, lines.pop().strip()[2:].strip())
    return " ".join(comment)


# What each page's language calls what the test looks for: the section of the exit codes, and the
# words of --eval's rounding.
LANGUAGES = {
    "en": ("EXIT STATUS", r"halfway between two 14\\-digit decimals is rounded\s+away from zero"),
    "ru": ('"КОД ЗАВЕРШЕНИЯ"', r"посередине между двумя 14\\-значными десятичными округляется\s+от\s+нуля"),
}


def entries(page):
    """The page's sections (how many), its option and variable entries (.TP then .B/.BI/.BR: the
    names, without the metavariables a translation translates), and the examples' lines, for the
    translation's comparison with the English page."""
    lines = page.splitlines()
    sections = sum(1 for line in lines if line.startswith(".SH "))
    tagged = [lines[i + 1].split()[1] for i, line in enumerate(lines[:-1])
              if line.startswith(".TP") and lines[i + 1].startswith((".B ", ".BI ", ".BR "))
              and re.search(r"\\-|[A-Z_]{4}", lines[i + 1])]
    examples = re.findall(r"\.EX\n(.*?)\.EE", page, re.S)
    examples = [re.sub(r"\s+#.*", "", block) for block in examples]
    return sections, tagged, examples


def main():
    page_path, limits_path = sys.argv[1], sys.argv[2]
    language = re.search(r"\.([a-z]{2})\.\d$", page_path)
    language = language.group(1) if language else "en"
    exit_section, eval_words = LANGUAGES[language]
    failures = []
    if shutil.which("groff") is None:
        print("FAIL: groff is not installed (scripts/install-deps.sh installs groff-base)")
        return 1
    options = ["-man", "-ww", "-z"] if language == "en" else ["-k", "-Tutf8", "-man", "-ww", "-z"]
    done = subprocess.run(["groff"] + options + [page_path], capture_output=True)
    if done.returncode != 0 or done.stdout or done.stderr:
        failures.append("groff %s: exit %d, %r" % (" ".join(options), done.returncode,
                                                   (done.stdout + done.stderr)[:500]))

    page = open(page_path, encoding="utf-8").read()
    if ".SH " + exit_section not in page:
        failures.append("no section %s" % exit_section)
    if language != "en":
        english_path = re.sub(r"\.[a-z]{2}(\.\d)$", r"\1", page_path)
        english = entries(open(english_path, encoding="utf-8").read())
        translated = entries(page)
        for what, a, b in zip(("sections", "option and variable entries", "examples"), english, translated):
            if a != b:
                failures.append("the %s differ from %s's: %r, %r" % (what, english_path, a, b))
        if '.TH NATSPLINE 1' not in page or page.split("\n", 2)[1] != open(english_path).read().split("\n", 1)[0]:
            failures.append("the title line differs from the English page's (.TH, its date and version)")
    exit_status = page.split(".SH " + exit_section, 1)[-1].split(".SH ", 1)[0]
    listed = set(int(n) for n in re.findall(r"\b(\d{1,3})\b", exit_status))
    limits = open(limits_path, encoding="utf-8").read()
    codes = {name: int(value) for name, value in
             re.findall(r"constexpr int ((?:EXIT|RUNTIME)_\w+) = (\d+);", limits)}
    codes.pop("EXIT_SIGNAL_BASE", None)
    # The signals' codes as the comment of EXIT_SIGNAL_BASE lists them ("SIGHUP, SIGQUIT: 129,
    # 131"), each checked against 128 + its number; every signal it names (a crash's too) must
    # stand in EXIT STATUS.
    comment = signal_comment(limits)
    groups = re.findall(r"(SIG\w+(?:, SIG\w+)*): (\d+(?:, \d+)*)", comment)
    if not groups:
        failures.append("no signal codes in the comment of EXIT_SIGNAL_BASE")
    for names, numbers in groups:
        names, numbers = names.split(", "), [int(n) for n in numbers.split(", ")]
        if len(names) != len(numbers):
            failures.append("limits.h: %d signals for %d codes" % (len(names), len(numbers)))
        for name, number in zip(names, numbers):
            if number != 128 + getattr(signal, name):
                failures.append("limits.h: %s is %d, not %d"
                                % (name, 128 + getattr(signal, name), number))
            codes["EXIT_SIGNAL_BASE + " + name] = number
    for name in sorted(set(re.findall(r"\bSIG[A-Z0-9]+\b", comment))):
        if name not in exit_status:
            failures.append("EXIT STATUS does not name %s" % name)
    # --eval's digits: a decimal tie is rounded away from zero, unlike printf's %.14g.
    eval_entry = page.split(".BI \\-\\-eval", 1)[-1].split(".TP", 1)[0]
    if not re.search(eval_words, eval_entry):
        failures.append("the --eval entry does not say that a decimal tie is rounded away from zero")
    if len(codes) < 20:
        failures.append("only %d codes read from %s" % (len(codes), limits_path))
    for name, code in sorted(codes.items(), key=lambda item: item[1]):
        if code not in listed:
            failures.append("EXIT STATUS does not name %d (%s)" % (code, name))
    for line in failures:
        print("FAIL:", line)
    print("%d passed, %d failed" % (1 + len(codes) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
