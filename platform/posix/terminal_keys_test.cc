// The terminal key decoder: the bytes of one read and the keys they are.
#include "platform/posix/terminal_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/cp866.h"

namespace {
// Every key that is not a character compares equal to this one, so the tests check where an
// extended key begins and ends, not which key it was.
constexpr ConsoleKey EXT{ConsoleKey::EXTENDED, 0};
constexpr ConsoleKey key(unsigned char character) { return {ConsoleKey::CHARACTER, character}; }
constexpr ConsoleKey lost() { return {ConsoleKey::LOST, 0}; }

// Feeds everything in a single add(), which drops what exceeds the decoder's CAPACITY of 256
// bytes, so this suits short inputs only. Longer ones go through keys_of_reads.
std::vector<ConsoleKey> decode(const std::string& bytes, bool no_more_coming) {
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::vector<ConsoleKey> keys;
  ConsoleKey next;
  while (decoder.next(next, no_more_coming)) keys.push_back(next);
  return keys;
}

// Characters appear as decimal codes, so 'q' is [113]. A REPLY would fall into that last branch
// too and show as [0], which is why keys_of_reads writes replies itself.
std::string describe(const std::vector<ConsoleKey>& keys) {
  std::string text;
  for (const ConsoleKey& k : keys)
    text += k.kind == ConsoleKey::EXTENDED ? "[ext]"
            : k.kind == ConsoleKey::LOST   ? "[lost]"
                                           : "[" + std::to_string(k.character) + "]";
  return text;
}

// The bytes are a std::string so that a NUL can be one of them; a plain literal would end at it,
// hence the counted constructor in the Ctrl-@ case.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<ConsoleKey> keys;  // with the timeout passed after the bytes
};

TEST(TerminalKeyDecoder, BytesOfOneReadAsKeys) {
  // The expected codes come from the same conversion the decoder calls, so the Cyrillic cases
  // check how UTF-8 is split, not the code page table. The box drawing case compares with a fixed
  // code instead.
  const unsigned char ZHE = cp866_from_unicode(U'Ж');
  const unsigned char YO = cp866_from_unicode(U'ё');
  // Some literals are split, as in "\x96" "a", because a hex escape takes in every hex digit after
  // it and would swallow the letter. The trailing letter shows that decoding resumes at the right
  // byte after a lost key.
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
  // Each start is a proper prefix of a key: of an escape sequence, or one or two bytes of a longer
  // UTF-8 character. Without the timeout next() must refuse it and leave the bytes pending.
  for (std::string start : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xd0", "\xe2\x95"}) {
    TerminalKeyDecoder decoder;
    decoder.add(reinterpret_cast<const unsigned char*>(start.data()), start.size());
    ConsoleKey next;
    EXPECT_FALSE(decoder.next(next, false)) << describe({next});
    EXPECT_TRUE(decoder.has_pending());
  }
  // The rest arrives in a later read.
  TerminalKeyDecoder decoder;
  // Only the x is complete here; ESC [ has to survive the refused call so that the D of the next
  // read can finish it as a cursor key.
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
// The bytes of several reads, each read's keys taken as they come; the timeout after the last.
// A reply shows as [reply:BYTES], a malformed one as [reply:] (its bytes are not given).
std::string keys_of_reads(const std::vector<std::string>& reads) {
  // One decoder serves all the reads, so a sequence or an open reply carries over from one to the
  // next.
  TerminalKeyDecoder decoder;
  std::string text;
  ConsoleKey next;
  auto take = [&](bool no_more_coming) {
    // The reply is copied out before next() is called again, because a later reply overwrites the
    // same buffer.
    while (decoder.next(next, no_more_coming)) {
      if (next.kind == ConsoleKey::REPLY)
        text += "[reply:" +
                std::string(reinterpret_cast<const char*>(decoder.reply()),
                            decoder.reply_length()) +
                "]";
      else
        text += describe({next});
    }
  };
  for (const std::string& bytes : reads)
    for (size_t at = 0; at < bytes.size();) {  // as a read of at most the room there is
      // add() would silently drop bytes beyond the room. Taking the keys after each piece leaves
      // at most a short unfinished start pending, so there is room again and the loop advances.
      size_t count = std::min(decoder.room(), bytes.size() - at);
      decoder.add(reinterpret_cast<const unsigned char*>(bytes.data() + at), count);
      at += count;
      take(false);
    }
  // Settles what is still unfinished, as the timeout would; after it nothing may remain pending.
  take(true);
  EXPECT_FALSE(decoder.has_pending());
  return text;
}

TEST(TerminalKeyDecoder, RepliesHoweverTheyEndAreNoKeys) {
  // 7 + 300 + 1 = 308 bytes: more than the 256 that are kept but far below LONGEST_REPLY, so the
  // reply still ends at its S and only its bytes are withheld.
  const std::string long_reply = "\x1b[?2;0;" + std::string(300, '1') + "S";
  struct ReplyCase {
    const char* name;
    std::vector<std::string> reads;
    std::string keys;
  };
  // Where a q follows, its [113] proves that the reply took its own bytes and no more. A bad byte
  // inside spoils a reply without ending it, while an ESC that does not start kitty's ending cuts
  // it short and is decoded afresh. ESC [ 6 ; 5 ~ opens like a window report and becomes a key
  // only at its final byte.
  const std::vector<ReplyCase> cases = {
      {"DA1 whole", {"\x1b[?62;4cq"}, "[reply:\x1b[?62;4c][113]"},
      {"DA1 in two reads", {"\x1b[?62;", "4c"}, "[reply:\x1b[?62;4c]"},
      {"a cell report", {"\x1b[6;18;9t"}, "[reply:\x1b[6;18;9t]"},
      {"kitty's answer, ESC and backslash in two reads", {"\x1b_Gi=31;OK\x1b", "\\q"},
       "[reply:\x1b_Gi=31;OK\x1b\\][113]"},
      {"DA1 cut short by the timeout", {"\x1b[?62;4"}, "[reply:]"},
      {"a text area report cut short", {"\x1b[4;450"}, "[reply:]"},
      {"kitty's answer cut short, its ESC last", {"\x1b_Gi=31;OK\x1b"}, "[reply:]"},
      {"cut short by the next reply", {"\x1b_Gi=31;OK\x1b[?62;c"}, "[reply:][reply:\x1b[?62;c]"},
      {"cut short by a key's sequence", {"\x1b[?62;\x1b[A"}, "[reply:][ext]"},
      {"invalid UTF-8 inside", {"\x1b[?62;\xff\xc3;4cq"}, "[reply:][113]"},
      {"a control byte inside", {"\x1b[4;4\r50;720tq"}, "[reply:][113]"},
      {"longer than the buffer", {long_reply + "q"}, "[reply:][113]"},
      {"longer than the buffer, in small reads",
       {long_reply.substr(0, 100), long_reply.substr(100), "q"},
       "[reply:][113]"},
      {"Ctrl+PageDown and Ctrl+End are keys", {"\x1b[6;5~\x1b[4;5~"}, "[ext][ext]"},
      {"Alt-_ at the timeout", {"\x1b_"}, "[ext]"},
      {"Alt-[ at the timeout", {"\x1b["}, "[ext]"},
      {"Alt-_, then a letter", {"\x1b_x"}, "[ext][120]"},
      {"Alt-?", {"\x1b?"}, "[ext]"},
  };
  for (const ReplyCase& c : cases) EXPECT_EQ(keys_of_reads(c.reads), c.keys) << c.name;
}

TEST(TerminalKeyDecoder, AnEndlessReplyEndsAfterItsLongestAndTheRestAreKeys) {
  const size_t opening = 3;  // ESC _ G
  std::string bytes =
      "\x1b_G" + std::string(TerminalKeyDecoder::LONGEST_REPLY - opening, 'A') + "xyz";
  EXPECT_EQ(keys_of_reads({bytes}), "[reply:][120][121][122]");
}

TEST(TerminalKeyDecoder, AnOpenReplyIsAwaitedLongerThanAKey) {
  TerminalKeyDecoder decoder;
  ConsoleKey next;
  decoder.add(reinterpret_cast<const unsigned char*>("\x1b[?6"), 4);
  EXPECT_FALSE(decoder.next(next, false));
  EXPECT_TRUE(decoder.reply_open());
  EXPECT_TRUE(decoder.has_pending());
  TerminalKeyDecoder key;
  key.add(reinterpret_cast<const unsigned char*>("\x1b[1;"), 4);
  EXPECT_FALSE(key.next(next, false));
  EXPECT_FALSE(key.reply_open());
  decoder.clear();
  EXPECT_FALSE(decoder.has_pending());
}
TEST(TerminalKeyDecoder, HowTheBytesAreSplitIntoReadsChangesNoKey) {
  // Streams of the bytes that make keys and replies, each decoded as one read and as reads of
  // random lengths: the same keys and replies, nothing left over.
  const char alphabet[] = {'\x1b', '[', '?', '_', 'G', '\\', ';', '4',
                           '6',    'c', 't', '~', 'q', '\xff', 'O'};
  std::mt19937 random(2027);
  for (int stream = 0; stream < 2000; ++stream) {
    std::string bytes;
    size_t length = random() % 600;
    for (size_t i = 0; i < length; ++i) bytes += alphabet[random() % sizeof alphabet];
    std::vector<std::string> reads;
    for (size_t at = 0; at < bytes.size();) {
      size_t count = 1 + random() % 40;
      reads.push_back(bytes.substr(at, count));
      at += count;
    }
    ASSERT_EQ(keys_of_reads(reads), keys_of_reads({bytes})) << stream;
  }
}
}  // namespace
