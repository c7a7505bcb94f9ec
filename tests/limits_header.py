#!/usr/bin/env python3
"""platform/limits.h read by the tests: its `constexpr` integer constants (decimal, hexadecimal,
octal or binary, with digit separators and suffixes; character literals) and string constants
(UTF-8, adjacent literals joined), so that the tests know the program's limits, ends, places and
messages under the header's own names. A constant whose value cannot be read raises Unreadable:
no constant is passed over. Standard library only.
"""
import re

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


def constants(path):
    """{name: value} of every constant of the header; Unreadable when one cannot be read."""
    found, unreadable, _ = header_constants(path)
    if unreadable or not found:
        raise Unreadable("%s: %s" % (path, "; ".join(unreadable) or "no constant found"))
    return found
