#!/usr/bin/env python3
"""The copy of platform/limits.h in tests/e2e_harness.py: every constant of the header that the
harness holds has the header's value; every end (EXIT_), run-time error (RUNTIME_) and message (a
string constant) of the header is in the harness; and the harness holds no end, error, place, key
or message line that the header lost.

Reads the header's `constexpr` integer constants (decimal, hexadecimal, octal or binary, with
digit separators and suffixes) and string constants (UTF-8, adjacent literals joined). A
constant whose value it cannot read fails the test rather than being passed over.

Usage: limits_copy_test.py PATH_TO_platform/limits.h
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness  # noqa: E402

STRING_LITERAL = r'"(?:[^"\\\n]|\\.)*"'
# A quote after a digit or a letter is a digit separator (0x0001'0010), not a character literal.
CHAR_LITERAL = r"(?<![0-9A-Za-z_])'(?:[^'\\\n]|\\.)+'"
# One declaration: [inline] constexpr TYPE NAME[[]] = VALUE;  (VALUE may span lines)
DECLARATION = re.compile(
    r"\b(?:inline\s+)?constexpr\s+(?P<type>[A-Za-z_][\w:\s]*?)\s+(?P<name>[A-Za-z_]\w*)\s*"
    r"(?P<array>\[\s*\])?\s*=\s*"
    r"(?P<value>(?:" + STRING_LITERAL + "|" + CHAR_LITERAL + r"|[^;\"])+);")
INTEGER = re.compile(
    r"(?P<digits>0[xX][0-9A-Fa-f']+|0[bB][01']+|[0-9][0-9']*)(?P<suffix>[uUlLzZ]*)")
STRING = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "a": "\a",
           "b": "\b", "f": "\f", "v": "\v", "?": "?"}

# Names of the header's kinds that the harness must hold, and that the harness must not hold
# unless the header does.
REQUIRED_PREFIXES = ("EXIT_", "RUNTIME_")
COPIED_PREFIXES = ("EXIT_", "RUNTIME_", "PLACE_", "KEY_", "MAX_")
COPIED_SUFFIXES = ("_LINE", "_LINE_PREFIX")


class Unreadable(Exception):
    pass


def strip_comments(text):
    """The text with // and /* */ comments blanked, string and character literals kept."""
    pattern = re.compile(r"//[^\n]*|/\*.*?\*/|" + STRING_LITERAL + "|" + CHAR_LITERAL, re.S)
    return pattern.sub(lambda m: " " if m.group(0).startswith("/") else m.group(0), text)


def unescape(body):
    out = []
    i = 0
    while i < len(body):
        char = body[i]
        if char != "\\":
            out.append(char)
            i += 1
            continue
        kind = body[i + 1]
        if kind == "x":
            digits = re.match(r"[0-9A-Fa-f]+", body[i + 2:]).group(0)
            out.append(chr(int(digits, 16)))
            i += 2 + len(digits)
        elif kind in "01234567":
            digits = re.match(r"[0-7]{1,3}", body[i + 1:]).group(0)
            out.append(chr(int(digits, 8)))
            i += 1 + len(digits)
        elif kind in ESCAPES:
            out.append(ESCAPES[kind])
            i += 2
        else:
            raise Unreadable("unknown escape \\%s" % kind)
    return "".join(out)


def integer_value(text):
    text = text.strip()
    sign = 1
    while text.startswith(("-", "+")):
        sign = -sign if text[0] == "-" else sign
        text = text[1:].strip()
    while text.startswith("(") and text.endswith(")"):
        text = text[1:-1].strip()
    if text.startswith("'") and text.endswith("'"):
        char = unescape(text[1:-1])
        if len(char) != 1:
            raise Unreadable("character literal %s" % text)
        return sign * ord(char)
    match = INTEGER.fullmatch(text)
    if match is None:
        raise Unreadable("not an integer literal: %s" % text)
    digits = match.group("digits").replace("'", "")
    if digits[:2] in ("0x", "0X"):
        return sign * int(digits[2:], 16)
    if digits[:2] in ("0b", "0B"):
        return sign * int(digits[2:], 2)
    if len(digits) > 1 and digits[0] == "0":
        return sign * int(digits[1:], 8)
    return sign * int(digits)


def string_value(text):
    text = text.strip()
    parts = []
    position = 0
    for match in STRING.finditer(text):
        if text[position:match.start()].strip():
            raise Unreadable("not only string literals: %s" % text)
        parts.append(unescape(match.group(1)))
        position = match.end()
    if not parts or text[position:].strip():
        raise Unreadable("not only string literals: %s" % text)
    return "".join(parts)


def header_constants(path):
    """{name: value} of the header's constants, the lines about those it could not read and their
    names."""
    with open(path, encoding="utf-8") as f:
        text = strip_comments(f.read())
    constants, unreadable, unread_names = {}, [], set()
    for match in DECLARATION.finditer(text):
        name, value = match.group("name"), match.group("value")
        is_string = match.group("array") is not None or value.lstrip().startswith(('"', 'u8"'))
        try:
            constants[name] = string_value(value) if is_string else integer_value(value)
        except (Unreadable, AttributeError, IndexError) as why:
            unreadable.append("%s: cannot read its value (%s)" % (name, why))
            unread_names.add(name)
    declared = len(re.findall(r"\bconstexpr\b", text))
    if declared != len(constants) + len(unreadable):
        unreadable.append("%d constexpr declarations, %d of them read"
                          % (declared, len(constants) + len(unreadable)))
    return constants, unreadable, unread_names


def looks_copied(name):
    return name.isupper() and (name.startswith(COPIED_PREFIXES) or name.endswith(COPIED_SUFFIXES))


def shown(value):
    return "%d (0x%X)" % (value, value) if isinstance(value, int) and value > 255 else repr(value)


def differences(constants, harness, unread_names=()):
    found = []
    for name, value in sorted(constants.items()):
        required = name.startswith(REQUIRED_PREFIXES) or isinstance(value, str)
        if not hasattr(harness, name):
            if required:
                found.append("%s = %s is in platform/limits.h but not in tests/e2e_harness.py"
                             % (name, shown(value)))
            continue
        copy = getattr(harness, name)
        if type(copy) is not type(value) or copy != value:
            found.append("%s is %s in platform/limits.h but %s in tests/e2e_harness.py"
                         % (name, shown(value), shown(copy)))
    for name in sorted(vars(harness)):
        if looks_copied(name) and name not in constants and name not in unread_names:
            found.append("%s is in tests/e2e_harness.py but not in platform/limits.h" % name)
    return found


def main():
    if len(sys.argv) != 2:
        print("usage: limits_copy_test.py PATH_TO_platform/limits.h")
        return 2
    constants, unreadable, unread_names = header_constants(sys.argv[1])
    found = unreadable + differences(constants, e2e_harness, unread_names)
    if not constants:
        found.append("no constant found in %s" % sys.argv[1])
    for line in found:
        print("FAIL " + line)
    if found:
        print("%d differences between platform/limits.h and its copy in tests/e2e_harness.py"
              % len(found))
        return 1
    copied = sum(1 for name in constants if hasattr(e2e_harness, name))
    print("ok   %d constants of platform/limits.h, %d of them copied, all equal"
          % (len(constants), copied))
    return 0


if __name__ == "__main__":
    sys.exit(main())
