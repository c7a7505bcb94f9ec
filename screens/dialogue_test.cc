// The dialogue's screens on the in-memory console, cell by cell: the title screen during the wait
// for Enter and the prompt screen while the second name is typed.
#include "screens/dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console_memory.h"
#include "tests/cp866_text.h"

namespace {
// Numbers as the attribute byte holds them: text colour in the low four bits, background in the
// three above. Yellow and white therefore serve only as text colours.
constexpr int BLACK = 0, BLUE = 1, CYAN = 3, RED = 4, LIGHT_GREY = 7, YELLOW = 14, WHITE = 15;

// What the user sees: a background for every cell, and text with its colours where there is some.
struct ExpectedScreen {
  char character[CONSOLE_ROWS][CONSOLE_COLUMNS];
  int background[CONSOLE_ROWS][CONSOLE_COLUMNS];
  int text_colour[CONSOLE_ROWS][CONSOLE_COLUMNS];  // -1: a blank, its text colour unseen

  explicit ExpectedScreen(int screen_background) {
    paint(1, 1, CONSOLE_COLUMNS, CONSOLE_ROWS, screen_background);
  }
  // Corners count from 1 and are included, as in console_window. Painting wipes the text in the
  // area, so shadows go before boxes and texts come last.
  void paint(int x1, int y1, int x2, int y2, int colour) {
    for (int row = y1; row <= y2; ++row)
      for (int column = x1; column <= x2; ++column) {
        character[row - 1][column - 1] = ' ';
        background[row - 1][column - 1] = colour;
        text_colour[row - 1][column - 1] = -1;
      }
  }
  // Leaves the background as painted and does not wrap, so the text must fit in its row.
  void text(int column, int row, const std::string& cp866_text, int colour) {
    for (size_t i = 0; i < cp866_text.size(); ++i) {
      character[row - 1][column - 1 + i] = cp866_text[i];
      text_colour[row - 1][column - 1 + i] = colour;
    }
  }
};

void expect_screen(const MemoryConsole& console, const ExpectedScreen& expected) {
  int faults = 0;
  for (int row = 1; row <= CONSOLE_ROWS; ++row)
    for (int column = 1; column <= CONSOLE_COLUMNS; ++column) {
      const ConsoleCell& cell = console.cell(column, row);
      char wanted = expected.character[row - 1][column - 1];
      int background = expected.background[row - 1][column - 1];
      int text_colour = expected.text_colour[row - 1][column - 1];
      // Both sides are compared unsigned, because Cyrillic letters in code page 866 lie above 0x7F
      // and a plain char may be negative. The top attribute bit, which makes text blink, must be
      // clear. Yellow on blue, for example, is 0x1E.
      bool same = cell.character == static_cast<unsigned char>(wanted) &&
                  ((cell.attribute >> 4) & 7) == background && (cell.attribute & 0x80) == 0 &&
                  (text_colour < 0 || (cell.attribute & 0x0F) == text_colour);
      // The count rises only on a mismatch, and the first ten are described. A screen shifted by
      // one row would otherwise flood the log.
      if (!same && ++faults <= 10)
        ADD_FAILURE() << "cell column " << column << " row " << row << ": character "
                      << int(cell.character) << " attribute 0x" << std::hex << int(cell.attribute)
                      << std::dec << ", wanted character " << int(static_cast<unsigned char>(wanted))
                      << " background " << background << " text colour " << text_colour;
    }
  EXPECT_EQ(faults, 0);
}

struct Names {
  // Room for the 255 characters a name may have and one more, as run_dialogue requires.
  char input[256];
  size_t input_length = 0;
  char results[256];
  size_t results_length = 0;
  bool lost = false;
};

// Runs the dialogue on the keys until they are used up, as the user sees it at that moment.
void run_until_keys_used_up(MemoryConsole& console, Names& names) {
  // Running out of keys throws from inside the read, so the screen stays as it is while the user
  // is being waited for. The length of the name being typed is not assigned then, so these tests
  // look only at the screen and cursor.
  EXPECT_THROW(run_dialogue(console, names.input, names.input_length, names.results,
                            names.results_length, names.lost),
               MemoryConsole::KeysUsedUp);
}

ExpectedScreen title_screen() {
  ExpectedScreen screen(LIGHT_GREY);
  screen.paint(8, 8, 75, 21, BLACK);  // the shadow, seen at column 75 and row 21
  screen.paint(7, 7, 74, 20, BLUE);
  // The dialogue writes at column 20, row 4 of a window whose corner is 7, 7, which is column 26,
  // row 10. The line end of the last notice then scrolls the box up by one, leaving row 9. The
  // other texts are placed by the same sum.
  screen.text(26, 9, cp866("Программа сплайн-интерполяции"), YELLOW);
  screen.text(21, 11, cp866("Разработчик : впишите себя..."), YELLOW);
  screen.text(36, 17, cp866("Внимание!"), RED);
  screen.text(16, 18, cp866("  Файл исходных данных должен быть заранее создан"), WHITE);
  // Starts at the box's left edge because it follows the line end of the text before it, with no
  // move of the cursor between them.
  screen.text(7, 19, cp866("                  и находиться в текущем каталоге"), WHITE);
  return screen;
}

// With false, the screen while the first name is typed; with true, the one for the second. The
// fields hold no text: a typed name scrolls out of its one-row window at Enter.
ExpectedScreen prompt_screen(bool second_frame) {
  ExpectedScreen screen(LIGHT_GREY);
  screen.paint(5, 5, 61, 8, BLACK);
  screen.paint(4, 4, 60, 7, BLUE);
  screen.text(5, 5, cp866("Введите  имя  файла  исходных  данных "), YELLOW);
  screen.paint(45, 5, 58, 5, CYAN);
  if (second_frame) {
    screen.paint(5, 11, 61, 14, BLACK);
    screen.paint(4, 10, 60, 13, BLUE);
    screen.text(5, 11, cp866("Введите  имя  файла  результатов расчета "), YELLOW);
    // One cell narrower than the first field: the longer prompt fills columns 5 to 45, so the
    // field can begin only at 46.
    screen.paint(46, 11, 58, 11, CYAN);
  }
  return screen;
}

// The screen as the keys leave it when they are used up, and where the cursor waits.
TEST(DialogueScreens, TheScreenAndTheCursorWhenTheKeysAreUsedUp) {
  enum Shown { TITLE, FIRST_PROMPT, BOTH_PROMPTS };
  struct Case {
    const char* what;
    const char* keys;
    Shown shown;
    const char* second_field;  // what the second field shows, from its first cell
    int cursor_column, cursor_row;
  };
  const Case cases[] = {
      {"the title screen during the wait for Enter", "", TITLE, "", 3, 10},
      {"typing during the wait leaves the cell empty", "xyz", TITLE, "", 3, 10},
      {"the first prompt before typing", "\r", FIRST_PROMPT, "", 45, 5},
      {"the prompt screen while the second name is typed", "\rnodes.dat\rres", BOTH_PROMPTS, "res",
       49, 11},
      {"fourteen characters leave the first field empty", "\r" "abcdefghijklmn", FIRST_PROMPT, "",
       45, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryConsole console;
    console.type(c.keys);
    Names names;
    run_until_keys_used_up(console, names);
    ExpectedScreen expected = c.shown == TITLE ? title_screen() : prompt_screen(c.shown == BOTH_PROMPTS);
    if (*c.second_field != '\0') expected.text(46, 11, c.second_field, BLACK);
    expect_screen(console, expected);
    EXPECT_EQ(console.cursor_column(), c.cursor_column);
    EXPECT_EQ(console.cursor_row(), c.cursor_row);
  }
}

TEST(DialogueScreens, NameLongerThanItsFieldKeepsEveryCharacter) {
  MemoryConsole console;
  // Fifteen letters, one more than the field shows: scrolling may clear the screen but must not
  // cost the name a character. Every read ends with Enter, so the dialogue returns and is called
  // directly.
  console.type("\r" "abcdefghijklmno\rout.txt\r");
  Names names;
  run_dialogue(console, names.input, names.input_length, names.results, names.results_length, names.lost);
  EXPECT_EQ(std::string(names.input, names.input_length), "abcdefghijklmno");
  EXPECT_EQ(std::string(names.results, names.results_length), "out.txt");
  EXPECT_EQ(console.keys_left(), 0u);
}

TEST(DialogueScreens, NamesAndTheScreenAtTheEnd) {
  MemoryConsole console;
  // The last Enter answers the second prompt with nothing: an empty name is accepted with length 0
  // and not asked for again.
  console.type("\r" + cp866("узлы.dat") + "\r\r");
  Names names;
  run_dialogue(console, names.input, names.input_length, names.results, names.results_length, names.lost);
  EXPECT_EQ(std::string(names.input, names.input_length), cp866("узлы.dat"));
  EXPECT_EQ(names.results_length, 0u);
  // Enter scrolled the second field empty; the cursor waits at its start during loading.
  expect_screen(console, prompt_screen(true));
  EXPECT_EQ(console.cursor_column(), 46);
  EXPECT_EQ(console.cursor_row(), 11);
}

// A run-time error of loading is printed through standard output at the cursor, over the prompt
// screen and across the window's edge.
TEST(DialogueScreens, RunTimeErrorOverThePromptScreen) {
  MemoryConsole console;
  console.set_standard_output_is_screen(true);
  console.type("\rmissing.dat\rout.txt\r");
  Names names;
  run_dialogue(console, names.input, names.input_length, names.results, names.results_length, names.lost);
  const char message[] = "Runtime error 002 at 0001:0010.\r\n";
  // The size less one leaves out the literal's closing NUL, which would otherwise be sent as a
  // character.
  ASSERT_TRUE(console.show_standard_output_text(message, sizeof message - 1));
  ExpectedScreen expected = prompt_screen(true);
  expected.text(46, 11, "Runtime error 002 at 0001:0010.", BLACK);
  // The message takes the field's colours with it: 31 characters from column 46 reach column 76,
  // past the field, the frame and its shadow. text() leaves backgrounds alone, so they are set
  // here; index 10 is row 11.
  for (int column = 46; column <= 76; ++column) expected.background[10][column - 1] = CYAN;
  expect_screen(console, expected);
  // The line end goes to the first column of the whole screen, not back to the field's column 46,
  // and nothing scrolls.
  EXPECT_EQ(console.cursor_column(), 1);
  EXPECT_EQ(console.cursor_row(), 12);
}
}  // namespace
