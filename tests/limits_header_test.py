#!/usr/bin/env python3
"""The tests' reading of platform/limits.h (tests/limits_header.py): every `constexpr` constant of
the header is read, none passed over, and tests/e2e_harness.py holds each under its name with its
value; every name of the header's kinds (EXIT_, RUNTIME_, PLACE_, KEY_, MAX_, *_LINE) that a test
script imports from the harness is in the header; and a table of declarations in the forms the
header may take (digit separators, bases, suffixes, character literals, adjacent and escaped
strings) is read to its values, while a value the reader does not know fails rather than being
passed over.

Usage: limits_header_test.py PATH_TO_platform/limits.h
"""
import ast
import os
import re
import sys
import tempfile
from pathlib import Path

TESTS = Path(__file__).resolve().parent
sys.path.insert(0, str(TESTS))
import e2e_harness  # noqa: E402
import limits_header  # noqa: E402

HEADER_KINDS = re.compile(r"^(?:EXIT_|RUNTIME_|PLACE_|KEY_|MAX_)\w+$|^\w+_LINE(?:_PREFIX)?$")

# Declarations and the values they must be read as.
READABLE = [
    ("constexpr int A = 101;", {"A": 101}),
    ("constexpr unsigned PLACE = 0x0001'001C;", {"PLACE": 0x1001C}),
    ("constexpr unsigned long long B = 0b1010'0101ull;", {"B": 0b10100101}),
    ("constexpr int C = 017;", {"C": 15}),
    ("constexpr int D = -(42);", {"D": -42}),
    ("constexpr unsigned char E = '\\x1b';", {"E": 27}),
    ("constexpr size_t F = 255u;  // a comment = 3;", {"F": 255}),
    ('inline constexpr char G[] = "one "\n    "two";', {"G": "one two"}),
    ('inline constexpr char H[] = "Расчет \\"прерван\\"\\n";', {"H": 'Расчет "прерван"\n'}),
    ("/* constexpr int I = 1; */ constexpr int J = 2;", {"J": 2}),
]
# Declarations whose values the reader does not know: each must fail the reading.
UNREADABLE = [
    "constexpr int K = 1 << 4;",
    "constexpr int L = MAX_NODES + 1;",
    'inline constexpr char M[] = PREFIX "text";',
    'inline constexpr char N[] = "\\q";',
]


def read_text(text):
    with tempfile.NamedTemporaryFile("w", suffix=".h", encoding="utf-8", delete=False) as f:
        f.write(text)
    try:
        return limits_header.constants(f.name)
    finally:
        os.unlink(f.name)


def imported_names():
    """{name: script} of the names the test scripts import from the harness."""
    names = {}
    for script in sorted(list(TESTS.glob("*.py")) + list((TESTS.parent / "scripts").glob("*.py"))):
        for node in ast.walk(ast.parse(script.read_text(encoding="utf-8"))):
            if isinstance(node, ast.ImportFrom) and node.module == "e2e_harness":
                for alias in node.names:
                    names.setdefault(alias.name, script.name)
    return names


def main():
    if len(sys.argv) != 2:
        print("usage: limits_header_test.py PATH_TO_platform/limits.h")
        return 2
    found = []
    try:
        header = limits_header.constants(sys.argv[1])
    except limits_header.Unreadable as why:
        print("FAIL " + str(why))
        return 1
    for name, value in sorted(header.items()):
        if getattr(e2e_harness, name, None) != value:
            found.append("%s is %r in the header, %r in tests/e2e_harness.py"
                         % (name, value, getattr(e2e_harness, name, None)))
    for name, script in sorted(imported_names().items()):
        if HEADER_KINDS.match(name) and name not in header:
            found.append("%s imports %s from the harness, which platform/limits.h does not have"
                         % (script, name))
    for text, wanted in READABLE:
        try:
            got = read_text(text)
        except limits_header.Unreadable as why:
            got = "unreadable (%s)" % why
        if got != wanted:
            found.append("%r is read as %r, not %r" % (text, got, wanted))
    for text in UNREADABLE:
        try:
            got = read_text(text)
            found.append("%r is read as %r: it should fail the reading" % (text, got))
        except limits_header.Unreadable:
            pass
    for line in found:
        print("FAIL " + line)
    if found:
        print("%d faults in the tests' reading of platform/limits.h" % len(found))
        return 1
    print("ok   %d constants of platform/limits.h read, all in tests/e2e_harness.py; %d forms "
          "read, %d refused" % (len(header), len(READABLE), len(UNREADABLE)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
