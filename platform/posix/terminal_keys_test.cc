// The terminal key decoder: the bytes of one read and the keys they are.
#include "platform/posix/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp866.h"

namespace {
constexpr ConsoleKey EXT{ConsoleKey::EXTENDED, 0};
constexpr ConsoleKey key(unsigned char character) { return {ConsoleKey::CHARACTER, character}; }
constexpr ConsoleKey lost() { return {ConsoleKey::LOST, 0}; }

std::vector<ConsoleKey> decode(const std::string& bytes, bool no_more_coming) {
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::vector<ConsoleKey> keys;
  ConsoleKey next;
  while (decoder.next(next, no_more_coming)) keys.push_back(next);
  return keys;
}

std::string describe(const std::vector<ConsoleKey>& keys) {
  std::string text;
  for (const ConsoleKey& k : keys)
    text += k.kind == ConsoleKey::EXTENDED ? "[ext]"
            : k.kind == ConsoleKey::LOST   ? "[lost]"
                                           : "[" + std::to_string(k.character) + "]";
  return text;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<ConsoleKey> keys;  // with the timeout passed after the bytes
};

TEST(TerminalKeyDecoder, BytesOfOneReadAsKeys) {
  const unsigned char ZHE = cp866_from_unicode(U'Ж');
  const unsigned char YO = cp866_from_unicode(U'ё');
  const std::vector<Case> cases = {
      {"letters", "ab", {key('a'), key('b')}},
      {"Enter", "\r", {key(13)}},
      {"Backspace sends DEL", "\x7f", {key(8)}},
      {"Ctrl-H", "\x08", {key(8)}},
      {"Ctrl-C is a byte", "\x03", {key(3)}},
      {"Ctrl-Z", "\x1a", {key(26)}},
      {"Ctrl-@", std::string(1, '\0'), {EXT}},
      {"cursor keys, CSI form", "\x1b[A\x1b[B\x1b[C\x1b[D", {EXT, EXT, EXT, EXT}},
      {"cursor keys, SS3 form", "\x1bOA\x1bOD", {EXT, EXT}},
      {"Home End Insert Delete", "\x1b[1~\x1b[4~\x1b[2~\x1b[3~", {EXT, EXT, EXT, EXT}},
      {"other Home and End forms", "\x1b[H\x1b[F\x1bOH\x1bOF", {EXT, EXT, EXT, EXT}},
      {"F1 and F5 and F12", "\x1bOP\x1b[15~\x1b[24~\x1b[11~", {EXT, EXT, EXT, EXT}},
      {"modified keys", "\x1b[1;2A\x1b[1;5C\x1b[1;2P\x1b[Z", {EXT, EXT, EXT, EXT}},
      {"several keys in one read", "\x1b[Aq", {EXT, key('q')}},
      {"lone Escape", "\x1b", {key(27)}},
      {"Escape, then a cursor key", "\x1b\x1b[A", {key(27), EXT}},
      {"Alt-x", "\x1bx", {EXT}},
      {"Escape, then Ctrl-C and Enter", "\x1b\x03\x1b\r", {key(27), key(3), key(27), key(13)}},
      {"Alt with a Cyrillic letter", "\x1b\xd0\x96z", {EXT, key('z')}},
      {"Cyrillic letters", "\xd0\x96\xd1\x91", {key(ZHE), key(YO)}},
      {"Cyrillic among cursor keys", "\xd0\x96\x1bOB\xd1\x91", {key(ZHE), EXT, key(YO)}},
      {"a character outside the code page", "\xe2\x82\xac" "a", {lost(), key('a')}},
      {"box drawing of the code page", "\xe2\x95\x94", {key(0xC9)}},
      {"stray continuation byte", "\x96" "a", {lost(), key('a')}},
      {"broken sequence", "\xd0" "a", {lost(), key('a')}},
      {"an overlong slash is no slash", "\xc0\xaf" "a", {lost(), key('a')}},
      {"an overlong Cyrillic letter", "\xe0\x90\x90" "a", {lost(), key('a')}},
      {"a surrogate", "\xed\xa0\x80" "a", {lost(), key('a')}},
      {"unfinished CSI at the timeout", "\x1b[1;", {EXT}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(decode(c.bytes, true)), describe(c.keys)) << c.name;
}

TEST(TerminalKeyDecoder, WaitsForTheRestOfAStartedKey) {
  for (std::string start : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xd0", "\xe2\x95"}) {
    TerminalKeyDecoder decoder;
    decoder.add(reinterpret_cast<const unsigned char*>(start.data()), start.size());
    ConsoleKey next;
    EXPECT_FALSE(decoder.next(next, false)) << describe({next});
    EXPECT_TRUE(decoder.has_pending());
  }
  // The rest arrives in a later read.
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>("x\x1b["), 3);
  ConsoleKey next;
  ASSERT_TRUE(decoder.next(next, false));
  EXPECT_EQ(next, key('x'));
  EXPECT_FALSE(decoder.next(next, false));
  decoder.add(reinterpret_cast<const unsigned char*>("Dy"), 2);
  ASSERT_TRUE(decoder.next(next, false));
  EXPECT_EQ(next, EXT);
  ASSERT_TRUE(decoder.next(next, false));
  EXPECT_EQ(next, key('y'));
  EXPECT_FALSE(decoder.has_pending());
}
}  // namespace
