#!/usr/bin/env python3
"""The message catalogues: po/natspline.pot is what scripts/po-template.sh makes from the sources
now; every catalogue of po/LINGUAS translates every message of the template, none fuzzy, none
obsolete, its formats those of the English (msgfmt --check); every text the sources hand to tr()
is a literal or a text marked where it is kept (marked()), so that the template has them all.

Usage: po_catalogue.py SOURCE_DIR
"""
import re
import subprocess
import sys
from pathlib import Path


def run(*command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


def main():
    source = Path(sys.argv[1])
    failures = []
    done = run("bash", "scripts/po-template.sh", "--check", cwd=source)
    if done.returncode != 0:
        failures.append("po/natspline.pot is not current:\n" + done.stderr)
    languages = [line.strip() for line in (source / "po/LINGUAS").read_text().splitlines()
                 if line.strip() and not line.startswith("#")]
    if not languages:
        failures.append("po/LINGUAS names no language")
    for language in languages:
        po = "po/%s.po" % language
        done = run("msgfmt", "--check", "--statistics", "-o", "/dev/null", po, cwd=source)
        if done.returncode != 0:
            failures.append("%s: msgfmt --check: %s" % (po, done.stderr))
        elif re.search(r"fuzzy|untranslated", done.stderr):
            failures.append("%s: %s" % (po, done.stderr.strip()))
        # Every message of the template, translated (msgcmp counts neither fuzzy nor empty ones).
        done = run("msgcmp", po, "po/natspline.pot", cwd=source)
        if done.returncode != 0:
            failures.append("%s lacks messages of the template:\n%s" % (po, done.stderr))
        done = run("msgattrib", "--only-obsolete", "--no-wrap", po, cwd=source)
        if done.stdout.strip():
            failures.append("%s keeps obsolete messages:\n%s" % (po, done.stdout))
        done = run("msgattrib", "--only-fuzzy", "--no-wrap", po, cwd=source)
        if "msgid" in done.stdout.replace('msgid ""\nmsgstr ""', "", 1):
            failures.append("%s has fuzzy messages:\n%s" % (po, done.stdout))
    # tr(NAME) with a name: the name must be a parameter or a text marked elsewhere; a call on a
    # variable the template cannot see is listed here.
    allowed = {"line_is", "PATTERN.data(", "ENGLISH", "known.english", "file.what", "what[i]", "pattern"}
    for path in sorted(list(source.glob("task/*.cc")) + list(source.glob("platform/**/*.cc")) +
                       list(source.glob("screens/*.cc")) + list(source.glob("spline/*.cc"))):
        if path.name.endswith("_test.cc"):
            continue
        for number, line in enumerate(path.read_text().splitlines(), start=1):
            if line.startswith("const char* tr("):
                continue  # the definition
            for argument in re.findall(r"\btr\(\s*([^\"\s)][^)]*)\)", line):
                if argument.strip() not in allowed:
                    failures.append("%s:%d: tr(%s) is no literal the template can hold" %
                                    (path.relative_to(source), number, argument))
    for failure in failures:
        print("FAIL: " + failure)
    print("%d languages, %d failures" % (len(languages), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
