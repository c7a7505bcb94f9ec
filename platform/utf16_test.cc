/*
 * Holds the three conversions to exact bytes and units. Names run through a table, and each
 * accepted one is turned back into the UTF-8 it came from; surrogate repair and the carry between
 * console writes have tests of their own. Expected strings spell a code point above U+FFFF as two
 * wchar_t units.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct NameCase {
  const char* label;
  std::string utf8;
  bool taken;
  std::wstring utf16;
};

TEST(Utf16, NamesAreTakenOnlyWhenTheyAreUtf8) {
  const NameCase cases[] = {
      {"empty", "", true, L""},
      {"ASCII", "nodes.dat", true, L"nodes.dat"},
      {"Cyrillic", "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5", true, L"\x0434\x0430\x043D\x043D\x044B\x0435"},
      {"beyond the basic plane: a surrogate pair", "\xF0\x9F\x98\x80", true, L"\xD83D\xDE00"},
      {"the highest code point", "\xF4\x8F\xBF\xBF", true, L"\xDBFF\xDFFF"},
      {"a NUL inside", std::string("a\0b", 3), false, L""},
      {"a lone continuation byte", "a\x80", false, L""},
      {"a sequence cut short", "\xD0", false, L""},
      {"an overlong '/'", "\xC0\xAF", false, L""},
      {"a surrogate encoded", "\xED\xA0\x80", false, L""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, L""},
      {"the byte FF", "\xFF", false, L""},
  };
  for (const NameCase& c : cases) {
    // The stale content proves that a refused name leaves the output empty, not untouched.
    std::wstring wide = L"left over";
    EXPECT_EQ(utf16_name(c.utf8, wide), c.taken) << c.label;
    EXPECT_EQ(wide, c.utf16) << c.label;
    if (c.taken) {
      EXPECT_EQ(utf8_text(wide.data(), wide.size()), c.utf8) << c.label;
    }
  }
}

TEST(Utf16, UnpairedSurrogatesBecomeTheReplacementCharacter) {
  const std::wstring high_alone = L"a\xD800z", low_alone = L"\xDC00", reversed = L"\xDC00\xD800";
  EXPECT_EQ(utf8_text(high_alone.data(), high_alone.size()), "a\xEF\xBF\xBDz");
  EXPECT_EQ(utf8_text(low_alone.data(), low_alone.size()), "\xEF\xBF\xBD");
  // A low surrogate first and a high one with nothing after it are two separate errors, hence two
  // U+FFFD.
  EXPECT_EQ(utf8_text(reversed.data(), reversed.size()), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf16, ConsoleTextCarriesASequenceBegunAcrossWrites) {
  std::string carry;
  EXPECT_EQ(console_text("a\xD0", 2, false, carry), L"a");
  EXPECT_EQ(carry, "\xD0");
  // The carried D0 and this B4 make U+0434; FF can begin no sequence, so it is replaced at once
  // and not carried.
  EXPECT_EQ(console_text("\xB4\xFF", 2, false, carry), L"\x0434\xFFFD");
  EXPECT_TRUE(carry.empty());
  // Code page 866: every byte its character, line ends as they are.
  EXPECT_EQ(console_text("\xA4\r\n", 3, true, carry), L"\x0434\r\n");
}
}  // namespace
