// The Windows console's pure parts: attributes, a row of cells as the console's cells, the keys
// of input records, and the text a console standard stream is given.
#include "platform/windows/console_windows.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/windows/text_file_windows.h"

namespace {
// Values below 0x80 pass unchanged; the last two cases have the blink bit, so 0x8A becomes 0x0A
// and 0xF4 becomes 0x74.
TEST(WindowsConsoleAttribute, ColoursAsTheConsolesBits) {
  struct Case {
    unsigned char attribute;
    WORD expected;
  };
  const Case cases[] = {
      {0x07, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},  // light grey on black
      {0x1E, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE},  // yellow on blue
      {0x4F, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY | BACKGROUND_RED},
      {0x21, FOREGROUND_BLUE | BACKGROUND_GREEN},
      {0x70, BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
      {0x0C, FOREGROUND_RED | FOREGROUND_INTENSITY},
      {0x8A, FOREGROUND_GREEN | FOREGROUND_INTENSITY},  // blink left out: no bright background
      {0xF4, FOREGROUND_RED | BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
  };
  // The attribute is printed as a number on failure; as an unsigned char it would come out as a
  // raw character.
  for (const Case& c : cases)
    EXPECT_EQ(windows_console_attribute(c.attribute), c.expected) << int(c.attribute);
}

TEST(WindowsConsoleRow, Cp866CellsAsUtf16) {
  // Bytes 0x01 and 0x7F are expected as glyphs here, unlike typed input, where unit 0x7F becomes
  // Backspace.
  const std::string text = "\x8F\xE0\xA8 x=\xF0\xB0\xDB\x01\x7F\xFC";  // При x=Ё░█☺⌂№
  const std::wstring expected = L"\u041F\u0440\u0438 x=\u0401\u2591\u2588\u263A\u2302\u2116";
  // The cells in turn yellow on blue (0x1E), blinking light green on black (0x8A: no blink on
  // the console), white on red (0x4F).
  const unsigned char attributes[] = {0x1E, 0x8A, 0x4F};
  const WORD console_attributes[] = {
      FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE,
      FOREGROUND_GREEN | FOREGROUND_INTENSITY,
      FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY | BACKGROUND_RED};
  std::vector<ConsoleCell> cells;
  // The cast keeps bytes from 0x80 up in range where char is signed. The attribute goes by i % 3,
  // the same index that picks the expected one below.
  for (size_t i = 0; i < text.size(); ++i)
    cells.push_back({static_cast<unsigned char>(text[i]), attributes[i % 3]});
  // Sized beforehand, because windows_console_row writes into the array and does not grow it.
  std::vector<CHAR_INFO> out(cells.size());
  windows_console_row(cells.data(), static_cast<int>(cells.size()), out.data());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(out[i].Char.UnicodeChar, expected[i]) << i;
    EXPECT_EQ(out[i].Attributes, console_attributes[i % 3]) << i;
  }
}

// Builds one key record; fields not set here, such as the scan code, stay zero. The defaults are a
// single press with no shift keys held.
INPUT_RECORD key_record(bool down, wchar_t unit, WORD virtual_key, DWORD state = 0, WORD repeats = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = repeats;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = unit;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// Makes the queue one string, so that a case compares kinds, characters and order at once: an
// extended key and then 'a' read "[ext][97]". An empty queue gives an empty string, which is how
// the table says that no key came.
std::string describe(const std::deque<ConsoleKey>& keys) {
  std::string text;
  for (const ConsoleKey& k : keys)
    text += k.kind == ConsoleKey::EXTENDED ? "[ext]"
            : k.kind == ConsoleKey::LOST   ? "[lost]"
                                           : "[" + std::to_string(k.character) + "]";
  return text;
}

// Each case feeds its records in order into one fresh queue, so that sequences over several
// records, such as surrogate pairs and Alt with the numeric keypad, are tested as a whole.
TEST(WindowsConsoleKeys, InputRecordsAsKeys) {
  struct Case {
    const char* name;
    std::vector<INPUT_RECORD> records;
    std::string keys;
  };
  // The event type alone makes windows_console_keys pass over these two, so the rest can stay
  // zero.
  INPUT_RECORD size_event{};
  size_event.EventType = WINDOW_BUFFER_SIZE_EVENT;
  INPUT_RECORD mouse_event{};
  mouse_event.EventType = MOUSE_EVENT;
  // In the Alt+numpad case the first two records have no character and no extended key, and the
  // third is the release of a key other than Alt. Only the fourth, Alt's release with U+0416,
  // gives a key: 0x86 in code page 866, which is 134. In the first case the release of the letter
  // adds nothing for the same reason as the third record.
  const Case cases[] = {
      {"a letter, down and up", {key_record(true, L'a', 'A'), key_record(false, L'a', 'A')}, "[97]"},
      {"Enter", {key_record(true, L'\r', VK_RETURN)}, "[13]"},
      {"Backspace", {key_record(true, L'\b', VK_BACK)}, "[8]"},
      {"Ctrl-Backspace (DEL) as Backspace", {key_record(true, 0x7F, VK_BACK, LEFT_CTRL_PRESSED)}, "[8]"},
      {"Ctrl-C in raw mode", {key_record(true, 3, 'C', LEFT_CTRL_PRESSED)}, "[3]"},
      {"Escape", {key_record(true, 27, VK_ESCAPE)}, "[27]"},
      {"Cyrillic in code page 866", {key_record(true, L'\u0414', 'L'), key_record(true, L'\u0451', 0xC0)},
       "[132][241]"},
      {"a character the code page lacks", {key_record(true, L'\u20AC', 'E', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)},
       "[lost]"},
      {"AltGr's character is text", {key_record(true, L'@', 'Q', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)}, "[64]"},
      {"a surrogate pair: one lost key", {key_record(true, 0xD83D, 0), key_record(true, 0xDE00, 0)}, "[lost]"},
      {"cursor and function keys", {key_record(true, 0, VK_LEFT, ENHANCED_KEY), key_record(true, 0, VK_F1),
                                    key_record(true, 0, VK_F10), key_record(true, 0, VK_DELETE, ENHANCED_KEY),
                                    key_record(true, 0, VK_HOME)},
       "[ext][ext][ext][ext][ext]"},
      {"Alt with a letter", {key_record(true, L'x', 'X', LEFT_ALT_PRESSED)}, "[ext]"},
      {"bare shift keys", {key_record(true, 0, VK_SHIFT, SHIFT_PRESSED), key_record(true, 0, VK_CONTROL),
                           key_record(true, 0, VK_MENU, LEFT_ALT_PRESSED), key_record(true, 0, VK_CAPITAL)},
       ""},
      {"Alt+numpad: the character at Alt's release",
       {key_record(true, 0, VK_MENU, LEFT_ALT_PRESSED), key_record(true, 0, VK_NUMPAD1, LEFT_ALT_PRESSED),
        key_record(false, 0, VK_NUMPAD1, LEFT_ALT_PRESSED), key_record(false, L'\u0416', VK_MENU)},
       "[134]"},
      {"a held key repeated", {key_record(true, L'z', 'Z', 0, 3)}, "[122][122][122]"},
      {"sizes and the mouse are no keys", {size_event, mouse_event}, ""},
  };
  for (const Case& c : cases) {
    std::deque<ConsoleKey> keys;
    for (const INPUT_RECORD& record : c.records) windows_console_keys(record, keys);
    EXPECT_EQ(describe(keys), c.keys) << c.name;
  }
}

// Checks console_text over successive writes: the bytes of an unfinished UTF-8 sequence wait in
// carry and are completed by the next write.
TEST(ConsoleText, TheReportsBytesAsUtf16) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    bool cp866;
    std::wstring shown;
    std::string carry_left;
  };
  // In the split case the first write shows nothing and leaves D0 in carry. The second completes
  // it with 98 to U+0418 and leaves E2 96; the third adds 91, which gives U+2591, and then the
  // exclamation mark. Nothing is left over, hence the empty last field.
  const Case cases[] = {
      {"UTF-8 in one write", {"X[0]= \xD0\x98\xD1\x81\n"}, false, L"X[0]= \u0418\u0441\n", ""},
      {"a sequence split between writes", {"\xD0", "\x98\xE2\x96", "\x91!"}, false, L"\u0418\u2591!", ""},
      {"a sequence begun at the end waits", {"ok\xE2\x96"}, false, L"ok", "\xE2\x96"},
      {"bytes that are no UTF-8", {"a\xFF" "b"}, false, L"a\uFFFDb", ""},
      {"beyond the BMP as a surrogate pair", {"\xF0\x9F\x98\x80"}, false, L"\xD83D\xDE00", ""},
      {"code page 866 with CR LF", {"\x88\xE1\r\n", "\xB0"}, true, L"\u0418\u0441\r\n\u2591", ""},
  };
  for (const Case& c : cases) {
    // Lives across all writes of one case and starts empty for the next, so no case sees another's
    // leftover bytes.
    std::string carry;
    std::wstring shown;
    for (const std::string& bytes : c.writes) shown += console_text(bytes.data(), bytes.size(), c.cp866, carry);
    EXPECT_TRUE(shown == c.shown) << c.name;
    // Catches bytes that were held back wrongly or dropped, which the shown text alone would not
    // reveal.
    EXPECT_EQ(carry, c.carry_left) << c.name;
  }
}
}  // namespace
