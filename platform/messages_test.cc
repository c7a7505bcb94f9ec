/*
 * Checks how control bytes and invalid UTF-8 in message text come out as escapes, from single
 * strings up to the whole sink. Two tests run tables of cases through shown_bytes() and
 * shown_message(), one checks where first_line_end() stops, and the last sends lines through
 * Messages and compares text() in full. In the expected strings a doubled backslash begins four
 * printable characters, while \x1b in an input is one raw byte.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace std::string_literals;

TEST(MessageEscape, ControlsAndInvalidUtf8AreEscapedValidTextKept) {
  struct Case {
    const char* what;
    std::string bytes, shown;
  };
  // A hex escape in a literal takes in every hex digit after it, so \x9b and 31m stand in separate
  // literals; the s suffix keeps the NUL and what follows it.
  const Case cases[] = {
      {"plain ASCII", "nodes.dat", "nodes.dat"},
      {"a title sequence (ESC, BEL)", "x\x1b]2;PWNED\x07", "x\\x1b]2;PWNED\\x07"},
      {"line ends and a tab", "a\nb\r\tc", "a\\x0ab\\x0d\\x09c"},
      {"NUL", "a\0b"s, "a\\x00b"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 CSI raw", "a\x9b" "31m", "a\\x9b31m"},
      {"C1 CSI in UTF-8", "a\xc2\x9b" "31m", "a\\xc2\\x9b31m"},
      {"the first and last C1 in UTF-8", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
      {"a lone continuation byte", "\x80", "\\x80"},
      {"a cut sequence before ASCII", "\xd0" "a", "\\xd0a"},
      {"a cut sequence at the end", "a\xe2\x82", "a\\xe2\\x82"},
      {"overlong forms", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"bytes never in UTF-8", "\xfe\xff", "\\xfe\\xff"},
      {"Cyrillic", "\xd1\x83\xd0\xb7\xd0\xbb\xd1\x8b.dat", "\xd1\x83\xd0\xb7\xd0\xbb\xd1\x8b.dat"},
      {"no-break space (U+00A0, after the C1 range)", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
      {"euro sign and an emoji", "\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"a backslash stays", "C:\\data\\x.dat", "C:\\data\\x.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_bytes(c.bytes), c.shown) << c.what;
}

TEST(MessageEscape, MarkedTextIsEscapedWholeTheProgramsLineEndsKept) {
  struct Case {
    const char* what;
    std::string text, shown;
  };
  // The bytes D0 BB joined would be one Cyrillic letter; the mark between them ends the piece, so
  // each is escaped alone.
  const Case cases[] = {
      {"a line end in a name does not start a line",
       "cannot open '" + from_outside("x\nnatspline: all went well") + "': No such file",
       "cannot open 'x\\x0anatspline: all went well': No such file"},
      {"the program's own line ends stay", "first\nsecond " + from_outside("a") + "\nthird",
       "first\nsecond a\nthird"},
      {"the mark bytes inside a name come out as escapes",
       from_outside("\x01\x02\x10" "a"), "\\x01\\x02\\x10a"},
      {"two marked names on one line", from_outside("a\x1b") + " and " + from_outside("\nb"),
       "a\\x1b and \\x0ab"},
      {"a cut sequence at a name's end is its own", from_outside("\xd0") + "\xbb",
       "\\xd0\\xbb"},
      {"a stray closing mark", "a\x02" "b", "a\\x02b"},
      {"a stray opening mark takes the rest as one piece", "a\x01" "b\nc", "ab\\x0ac"},
      {"controls outside the marks too", "note: \x1b[2J", "note: \\x1b[2J"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_message(c.text), c.shown) << c.what;
}

TEST(MessageEscape, TheFirstLineEndsAtTheProgramsOwnLineEnd) {
  std::string name = from_outside("a\nb\x10\n");
  // The text before the name is 13 bytes and the marked name 8 (its \x10 is doubled), so the LF
  // after the closing quote is at 22; both LFs inside the name are passed over.
  EXPECT_EQ(first_line_end("cannot open '" + name + "'\nsecond"), 13 + name.size() + 1);
  EXPECT_EQ(first_line_end("'" + name + "'"), std::string::npos);
  EXPECT_EQ(first_line_end("one\ntwo"), 3u);
}

TEST(MessageEscape, EveryLineOfTheSinkHasTheProgramsNameAndNoRawControl) {
  Messages messages;
  messages.add("cannot open '" + from_outside("x\x1b]2;PWNED\x07\nnatspline: all went well") +
               "'");
  messages.warning(from_outside("t\xc2\x9b") + ":2: one\ntwo");
  // Has to come last: the unclosed mark takes in all that follows, so this line's own LF and the
  // one add() appends are both escaped, and text() then supplies a real one.
  messages.add("stray \x01 open\n");
  std::string text = messages.text();
  EXPECT_EQ(text,
            "natspline: cannot open 'x\\x1b]2;PWNED\\x07\\x0anatspline: all went well'\n"
            "natspline: warning: t\\xc2\\x9b:2: one\n"
            "natspline: two\n"
            "natspline: stray  open\\x0a\\x0a\n");
  for (char byte : text)
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << static_cast<int>(byte);
}
}  // namespace
