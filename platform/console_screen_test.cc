// The console's writing rules, windows, colours, line editor, key read and Ctrl-Break, on the
// in-memory console.
#include "platform/console_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console_memory.h"
#include "platform/last_nets.h"
#include "platform/run_end.h"

namespace {
void write_text(Console& console, const std::string& text, bool line_end = false) {
  console.write(text.data(), text.size(), line_end);
}

std::string read_line(Console& console, size_t max_length = 255) {
  char line[256];
  size_t length = console.read_line(line, max_length);
  return std::string(line, length);
}

// Ctrl-Break is a process-wide note; no test leaves it behind.
class ConsoleScreenTest : public testing::Test {
 protected:
  void TearDown() override { forget_break(); }
  MemoryConsole console;
};

TEST_F(ConsoleScreenTest, StartsAsALightGreyOnBlackScreenWithTheWholeWindow) {
  EXPECT_EQ(console.window_left(), 1);
  EXPECT_EQ(console.window_top(), 1);
  EXPECT_EQ(console.window_right(), 80);
  EXPECT_EQ(console.window_bottom(), 25);
  EXPECT_EQ(console.cell(80, 25), (ConsoleCell{' ', 0x07}));
  EXPECT_EQ(console.cursor_column(), 1);
  EXPECT_EQ(console.cursor_row(), 1);
}

TEST_F(ConsoleScreenTest, BackFromGraphicsTheWholeScreenIsEmpty) {
  console.background(1);
  console.clear();
  console.window(46, 11, 58, 11);
  console.background(3);
  console.clear();
  write_text(console, "name");
  console.clear_whole_screen();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(console.cell(column, row), (ConsoleCell{' ', 0x07})) << column << "," << row;
  EXPECT_EQ(console.cursor_column(), 46);
  EXPECT_EQ(console.cursor_row(), 11);
}

TEST_F(ConsoleScreenTest, WrapsAtTheWindowsLastColumnAndScrollsOnlyTheWindow) {
  console.background(2);
  console.clear();  // the whole screen green: the cells outside the window must stay so
  console.window(10, 5, 14, 6);
  console.background(1);
  console.text_colour(14);
  write_text(console, "abcdefghijk");
  EXPECT_EQ(console.text_at(10, 5, 5), "fghij");
  EXPECT_EQ(console.text_at(10, 6, 5), "k    ");
  EXPECT_EQ(console.cell(10, 5).attribute, 0x1E);
  EXPECT_EQ(console.cell(11, 6).attribute, 0x1E);  // the row scrolled in: blanks, current colours
  EXPECT_EQ(console.cursor_column(), 11);
  EXPECT_EQ(console.cursor_row(), 6);
  for (int column : {9, 15})
    for (int row : {4, 5, 6, 7}) EXPECT_EQ(console.cell(column, row), (ConsoleCell{' ', 0x27}));
  EXPECT_EQ(console.cell(10, 4), (ConsoleCell{' ', 0x27}));
  EXPECT_EQ(console.cell(10, 7), (ConsoleCell{' ', 0x27}));
}

TEST_F(ConsoleScreenTest, ControlCharactersMoveTheCursor) {
  console.window(5, 3, 20, 4);
  write_text(console, "abc\rX");
  EXPECT_EQ(console.text_at(5, 3, 3), "Xbc");
  write_text(console, "\n");  // LF: down one row, same column
  EXPECT_EQ(console.cursor_column(), 6);
  EXPECT_EQ(console.cursor_row(), 4);
  write_text(console, "\b\b\b");  // never past the window's first column
  EXPECT_EQ(console.cursor_column(), 5);
  write_text(console, "\a");
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(console.cell(5, 4).character, ' ');  // the bell is no character in a cell
  write_text(console, "end", true);  // CR LF at the bottom row scrolls
  EXPECT_EQ(console.text_at(5, 3, 3), "end");
  EXPECT_EQ(console.cursor_column(), 5);
  EXPECT_EQ(console.cursor_row(), 4);
}

TEST_F(ConsoleScreenTest, WindowThatDoesNotFitIsIgnored) {
  console.window(10, 5, 30, 15);
  console.go_to(3, 4);
  struct Rectangle {
    int x1, y1, x2, y2;
  };
  for (Rectangle r : {Rectangle{0, 5, 30, 15}, Rectangle{10, 0, 30, 15}, Rectangle{10, 5, 81, 15},
                      Rectangle{10, 5, 30, 26}, Rectangle{31, 5, 30, 15}, Rectangle{10, 16, 30, 15},
                      Rectangle{1, 1, 80, 26}}) {
    console.window(r.x1, r.y1, r.x2, r.y2);
    EXPECT_EQ(console.window_left(), 10) << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2;
    EXPECT_EQ(console.window_top(), 5);
    EXPECT_EQ(console.window_right(), 30);
    EXPECT_EQ(console.window_bottom(), 15);
    EXPECT_EQ(console.cursor_column(), 12);
    EXPECT_EQ(console.cursor_row(), 8);
  }
  console.window(80, 25, 80, 25);  // the last cell fits
  EXPECT_EQ(console.cursor_column(), 80);
  EXPECT_EQ(console.cursor_row(), 25);
}

TEST_F(ConsoleScreenTest, GoToIsInsideTheWindowOrIgnored) {
  console.window(10, 5, 30, 15);
  console.go_to(21, 11);
  EXPECT_EQ(console.cursor_column(), 30);
  EXPECT_EQ(console.cursor_row(), 15);
  for (auto [x, y] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{22, 1}, std::pair{1, 12}}) {
    console.go_to(x, y);
    EXPECT_EQ(console.cursor_column(), 30);
    EXPECT_EQ(console.cursor_row(), 15);
  }
}

TEST_F(ConsoleScreenTest, ColoursAndTheBlinkBit) {
  console.text_colour(14);
  console.background(1);
  EXPECT_EQ(console.attribute(), 0x1E);
  console.text_colour(16 + 4);  // above 15: the low four bits, blinking
  EXPECT_EQ(console.attribute(), 0x94);
  console.background(11);  // the low three bits; the blink stays
  EXPECT_EQ(console.attribute(), 0xB4);
  console.text_colour(15);
  EXPECT_EQ(console.attribute(), 0x3F);
}

TEST_F(ConsoleScreenTest, LineEditorStoresAtMost126Characters) {
  console.type(std::string(130, 'a') + "\b" + "b\r");
  EXPECT_EQ(read_line(console), std::string(125, 'a') + "b");
  // Only what was stored was echoed: 80 cells of row 1, 46 of row 2, then CR LF.
  EXPECT_EQ(console.text_at(1, 1, 80), std::string(80, 'a'));
  EXPECT_EQ(console.text_at(1, 2, 47), std::string(45, 'a') + "b ");
  EXPECT_EQ(console.cursor_column(), 1);
  EXPECT_EQ(console.cursor_row(), 3);
}

TEST_F(ConsoleScreenTest, LineEditorCutsToTheMaximumLength) {
  console.type("abcdefg\r");
  EXPECT_EQ(read_line(console, 5), "abcde");
  EXPECT_EQ(console.text_at(1, 1, 8), "abcdefg ");  // all of it was echoed
}

TEST_F(ConsoleScreenTest, BackspaceRemovesTheLastCharacter) {
  console.window(1, 1, 80, 25);
  console.type("ab\bc\r");
  EXPECT_EQ(read_line(console), "ac");
  EXPECT_EQ(console.text_at(1, 1, 3), "ac ");

  console.go_to(1, 5);
  console.type("\b\bx\r");  // nothing stored yet: nothing removed, nothing echoed
  EXPECT_EQ(read_line(console), "x");
  EXPECT_EQ(console.text_at(1, 5, 2), "x ");
}

TEST_F(ConsoleScreenTest, ExtendedKeysAndControlKeysAddNothing) {
  console.type(std::string("a\0b", 3) + "\x1a\t\x1b" "c\n");
  EXPECT_EQ(read_line(console), "abc");
  EXPECT_EQ(console.text_at(1, 1, 4), "abc ");
  EXPECT_EQ(console.cursor_row(), 2);  // LF ends a line like Enter
}

TEST_F(ConsoleScreenTest, EnterScrollsAOneRowField) {
  console.window(45, 5, 58, 5);
  console.background(3);
  console.text_colour(0);
  console.clear();
  console.type("name\r");
  EXPECT_EQ(read_line(console), "name");
  EXPECT_EQ(console.text_at(45, 5, 14), std::string(14, ' '));
  EXPECT_EQ(console.cell(45, 5).attribute, 0x30);
  EXPECT_EQ(console.cursor_column(), 45);
}

TEST_F(ConsoleScreenTest, ReadKeyReturnsCharactersAndZeroForExtendedKeys) {
  console.type(std::string("\0x\x03", 3));
  EXPECT_EQ(console.read_key(), 0);
  EXPECT_EQ(console.read_key(), 'x');
  EXPECT_EQ(console.read_key(), 3);  // Ctrl-C at the key wait is an ordinary key
  EXPECT_FALSE(break_noted());
}

TEST_F(ConsoleScreenTest, CtrlCAtAPromptIsCtrlBreak) {
  console.window(1, 1, 80, 25);
  console.go_to(10, 3);
  console.type("ab\x03" "cd\r");
  try {
    read_line(console);
    FAIL() << "the run went on after Ctrl-Break";
  } catch (const RunEnd& ended) {
    EXPECT_EQ(ended.kind, RunEnd::BREAK);
    EXPECT_TRUE(ended.shown);
    EXPECT_EQ(ended.exit_code, 255);
  }
  EXPECT_EQ(console.text_at(10, 3, 5), "ab^C ");
  EXPECT_EQ(console.cursor_column(), 1);
  EXPECT_EQ(console.cursor_row(), 4);
  EXPECT_EQ(console.keys_left(), 0u);  // the keys typed after it were discarded
  EXPECT_EQ(console.discards(), 1);
}

TEST_F(ConsoleScreenTest, CtrlBreakNotedEarlierEndsTheRunAtTheNextOperation) {
  console.window(20, 10, 40, 10);
  console.go_to(3, 1);
  note_break();  // as from the graphics window or SIGINT
  console.type("x");
  try {
    console.read_key();
    FAIL() << "the run went on after Ctrl-Break";
  } catch (const RunEnd& ended) {
    EXPECT_EQ(ended.kind, RunEnd::BREAK);
    EXPECT_EQ(ended.exit_code, 255);
  }
  // "^C" and the line end in the one-row window: written, then scrolled away.
  EXPECT_EQ(console.text_at(20, 10, 21), std::string(21, ' '));
  EXPECT_EQ(console.cursor_column(), 20);
  EXPECT_GE(console.presents(), 2);  // "^C" was shown before the line end took it away

  forget_break();
  MemoryConsole writer;
  note_break();
  EXPECT_THROW(write_text(writer, "text"), RunEnd);
  EXPECT_EQ(writer.text_at(1, 1, 3), "^C ");  // the text itself was not written
}

TEST_F(ConsoleScreenTest, ReportIsWrittenAtTheCursorAndKeptForTheExit) {
  console.window(45, 5, 58, 5);
  write_text(console, "ab");
  std::string message = "BGI Error";
  console.report(message.data(), message.size());
  EXPECT_EQ(console.text_at(45, 5, 14), std::string(14, ' '));  // scrolled away in the field
  EXPECT_EQ(std::string(console.exit_text(), console.exit_text_length()), "BGI Error\r\n");
}

TEST_F(ConsoleScreenTest, StandardOutputTextOnlyWhenItIsThisScreen) {
  std::string message = "Runtime error 002 at 0001:0010.\r\n";
  EXPECT_FALSE(console.show_standard_output_text(message.data(), message.size()));
  EXPECT_EQ(console.text_at(1, 1, 7), "       ");
}
}  // namespace

namespace {
// Counts its calls and notes how many frames the console had presented at the first.
struct CountingWork : WaitWork {
  explicit CountingWork(const MemoryConsole* shown = nullptr) : console(shown) {}
  void while_waiting() override {
    if (calls++ == 0 && console != nullptr) presents_then = console->presents();
  }
  const MemoryConsole* console;
  int calls = 0;
  int presents_then = -1;
};

// The wait work is done at the first wait for a line, once the screen drawn so far is presented,
// and only once: later lines and keys do not do it again.
TEST_F(ConsoleScreenTest, TheWaitWorkIsDoneOnceAtTheFirstWaitAfterTheScreenIsDrawn) {
  CountingWork work(&console);
  console.set_wait_work(&work);
  write_text(console, "title", true);
  EXPECT_EQ(work.calls, 0);  // drawing is no wait
  int presents_before = console.presents();
  console.type("a\r\rb");
  EXPECT_EQ(read_line(console), "a");
  EXPECT_EQ(work.calls, 1);
  EXPECT_GE(work.presents_then, presents_before);  // the title was shown before the work
  EXPECT_GE(work.presents_then, 1);
  EXPECT_EQ(read_line(console), "");
  EXPECT_EQ(console.read_key(), 'b');
  EXPECT_EQ(work.calls, 1);
}

TEST_F(ConsoleScreenTest, AKeyWaitDoesTheWaitWorkToo) {
  CountingWork work;
  console.set_wait_work(&work);
  console.type("x");
  EXPECT_EQ(console.read_key(), 'x');
  EXPECT_EQ(work.calls, 1);
}
}  // namespace
