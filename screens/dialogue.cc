#include "screens/dialogue.h"

#include "platform/limits.h"

namespace {
constexpr size_t NAME_LIMIT = MAX_NAME_LENGTH;

void show_title_screen(Console& console) {
  static constexpr Cp866Text TITLE("Программа сплайн-интерполяции");
  static constexpr Cp866Text AUTHOR("Разработчик : впишите себя...");
  static constexpr Cp866Text ATTENTION("Внимание!");
  static constexpr Cp866Text NOTICE_1("  Файл исходных данных должен быть заранее создан");
  static constexpr Cp866Text NOTICE_2("                  и находиться в текущем каталоге");

  console_background(console, 7);
  console_clear(console);
  console_window(console, 8, 8, 75, 21);  // the shadow
  console_background(console, 0);
  console_clear(console);
  console_background(console, 1);  // the box
  console_text_colour(console, 14);
  console_window(console, 7, 7, 74, 20);
  console_clear(console);
  console_goto(console, 20, 4);
  console_write(console, TITLE, true);
  console_goto(console, 15, 6);
  console_write(console, AUTHOR, true);
  console_goto(console, 30, 12);
  console_text_colour(console, 4);
  console_write(console, ATTENTION, true);
  console_goto(console, 10, 13);
  console_text_colour(console, 15);
  console_write(console, NOTICE_1, true);
  console_write(console, NOTICE_2, true);  // its line end scrolls the box up by one row
}

void wait_for_enter(Console& console) {
  console_window(console, 3, 10, 3, 10);  // one cell in the margin left of the box
  console_background(console, 7);
  char discarded[NAME_LIMIT + 1];
  console_read_line(console, discarded, NAME_LIMIT);
}

// A blue frame with its black shadow one cell to the right and below, and the prompt in it.
template <size_t N>
void show_frame(Console& console, int top, const Cp866Text<N>& prompt) {
  console_window(console, 5, top + 1, 61, top + 4);
  console_background(console, 0);
  console_clear(console);
  console_window(console, 4, top, 60, top + 3);
  console_background(console, 1);
  console_text_colour(console, 14);
  console_clear(console);
  console_goto(console, 2, 2);
  console_write(console, prompt, false);
}
}  // namespace

void run_dialogue(Console& console, char* input_file_name, size_t& input_length,
                  char* results_file_name, size_t& results_length, bool& lost_characters) {
  static constexpr Cp866Text INPUT_PROMPT("Введите  имя  файла  исходных  данных ");
  static constexpr Cp866Text RESULTS_PROMPT("Введите  имя  файла  результатов расчета ");

  show_title_screen(console);
  wait_for_enter(console);
  console.take_lost_characters();  // what was typed at the title screen is not kept

  console_window(console, 1, 1, 75, 21);
  console_background(console, 7);
  console_clear(console);
  show_frame(console, 4, INPUT_PROMPT);
  console_background(console, 3);  // the first input field
  console_window(console, 45, 5, 58, 5);
  console_text_colour(console, 0);
  console_clear(console);
  input_length = console_read_line(console, input_file_name, NAME_LIMIT);

  show_frame(console, 10, RESULTS_PROMPT);
  console_window(console, 46, 11, 58, 11);  // the second input field
  console_background(console, 3);
  console_text_colour(console, 0);
  console_clear(console);
  results_length = console_read_line(console, results_file_name, NAME_LIMIT);
  lost_characters = console.take_lost_characters();
}
