/*
 * Turns text, colour and window calls into changes of a cell grid, with line editing and key waits
 * built on top. Output goes byte by byte through put(), which moves the cursor inside the window
 * and marks the grid changed; present_if_changed() then hands it to the derived console. Positions
 * are held 0-based for the whole screen, while callers pass them 1-based, in go_to() relative to
 * the window.
 */
#include "platform/console_screen.h"

#include <cstring>

#include "platform/last_nets.h"
#include "platform/run_end.h"

namespace {
constexpr unsigned char BELL = KEY_BELL;
constexpr unsigned char BACKSPACE = KEY_BACKSPACE;
constexpr unsigned char LINE_FEED = KEY_LINE_FEED;
constexpr unsigned char CARRIAGE_RETURN = KEY_ENTER;
constexpr unsigned char CTRL_C = KEY_CTRL_C;
}  // namespace

ConsoleScreen::ConsoleScreen() = default;

void ConsoleScreen::act_on_pending_requests() {
  if (int signal_number = termination_signal()) end_by_signal(signal_number);
  if (!break_noted()) return;
  show_break();
  end_by_break(true);
}

void ConsoleScreen::show_break() {
  discard_pending_keys();
  put('^');
  put('C');
  // "^C" is presented before the line end, because in a one-row window the line feed scrolls it
  // away at once.
  present_if_changed();
  put(CARRIAGE_RETURN);
  put(LINE_FEED);
  present_if_changed();
}

void ConsoleScreen::window(int x1, int y1, int x2, int y2) {
  if (x1 > x2 || y1 > y2 || x1 < 1 || y1 < 1 || x2 > CONSOLE_COLUMNS || y2 > CONSOLE_ROWS) return;
  left_ = x1 - 1;
  top_ = y1 - 1;
  right_ = x2 - 1;
  bottom_ = y2 - 1;
  x_ = left_;
  y_ = top_;
  changed_ = true;
}

void ConsoleScreen::clear() {
  for (int row = top_; row <= bottom_; ++row)
    for (int column = left_; column <= right_; ++column) cells_[row][column] = {' ', attribute_};
  x_ = left_;
  y_ = top_;
  changed_ = true;
}

void ConsoleScreen::clear_whole_screen() {
  for (auto& row : cells_)
    for (ConsoleCell& cell : row) cell = ConsoleCell{};
  x_ = left_;
  y_ = top_;
  changed_ = true;
  present_if_changed();
}

void ConsoleScreen::go_to(int x, int y) {
  // In a window of columns 10 to 30, x 21 is the last one accepted and lands on 30; x 22 leaves
  // the cursor where it was.
  if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
  x_ = left_ + x - 1;
  y_ = top_ + y - 1;
  changed_ = true;
}

void ConsoleScreen::text_colour(int colour) {
  unsigned value = static_cast<unsigned>(colour) & 0xFF;
  // 20 becomes colour 4 with the blink bit: over background 1 the attribute is 0x94. A value up to
  // 15 clears an earlier blink, since the mask 0x70 keeps the background alone.
  unsigned char blink = value > 15 ? 0x80 : 0;
  attribute_ = static_cast<unsigned char>((attribute_ & 0x70) | (value & 0x0F) | blink);
}

void ConsoleScreen::background(int colour) {
  attribute_ = static_cast<unsigned char>((attribute_ & 0x8F) | ((colour & 7) << 4));
}

void ConsoleScreen::next_row() {
  if (y_ < bottom_)
    ++y_;
  else
    scroll_window();
}

void ConsoleScreen::scroll_window() {
  // Rows move one at a time over the window's width, so the cells beside it stay. In a one-row
  // window nothing moves and the row is just blanked.
  size_t width = static_cast<size_t>(right_ - left_ + 1) * sizeof(ConsoleCell);
  for (int row = top_; row < bottom_; ++row)
    std::memmove(&cells_[row][left_], &cells_[row + 1][left_], width);
  for (int column = left_; column <= right_; ++column) cells_[bottom_][column] = {' ', attribute_};
}

void ConsoleScreen::put(unsigned char character) {
  changed_ = true;
  switch (character) {
    case CARRIAGE_RETURN:
      x_ = left_;
      return;
    case LINE_FEED:
      next_row();
      return;
    case BACKSPACE:
      if (x_ > left_) --x_;
      return;
    case BELL:  // after what was written before it has been seen
      present_if_changed();
      ring_bell();
      return;
    default:
      cells_[y_][x_] = {character, attribute_};
      // The wrap comes as soon as the last column is filled, so a character in the window's bottom
      // right cell scrolls at once.
      if (x_ < right_) {
        ++x_;
      } else {
        x_ = left_;
        next_row();
      }
  }
}

void ConsoleScreen::present_if_changed() {
  if (!changed_) return;
  changed_ = false;
  present();
}

void ConsoleScreen::write(const char* text, size_t length, bool line_end) {
  act_on_pending_requests();
  for (size_t i = 0; i < length; ++i) put(static_cast<unsigned char>(text[i]));
  if (line_end) {
    put(CARRIAGE_RETURN);
    put(LINE_FEED);
  }
  present_if_changed();
}

void ConsoleScreen::write_over_screen(const char* text, size_t length) {
  left_ = 0;
  top_ = 0;
  right_ = CONSOLE_COLUMNS - 1;
  bottom_ = CONSOLE_ROWS - 1;
  for (size_t i = 0; i < length; ++i) put(static_cast<unsigned char>(text[i]));
  present_if_changed();
}

void ConsoleScreen::keep_for_exit(const char* text, size_t length) {
  size_t room = sizeof exit_text_ - exit_text_length_;
  // A text is kept whole with its line end or not at all: 9 characters need 11 bytes.
  if (length + 2 > room) return;  // an earlier text already fills the room
  std::memcpy(exit_text_ + exit_text_length_, text, length);
  exit_text_length_ += length;
  exit_text_[exit_text_length_++] = CARRIAGE_RETURN;
  exit_text_[exit_text_length_++] = LINE_FEED;
}

void ConsoleScreen::report(const char* text, size_t length) {
  write(text, length, true);
  keep_for_exit(text, length);
}

size_t ConsoleScreen::read_line(char* line, size_t max_length) {
  act_on_pending_requests();
  // The screen is presented first, so that it can be seen while the wait work runs.
  present_if_changed();
  do_wait_work();
  char stored[LINE_CAPACITY];
  size_t length = 0;
  for (;;) {
    ConsoleKey key = next_key();
    act_on_pending_requests();
    if (key.kind == ConsoleKey::HANG_UP) end_by_signal(HANG_UP_SIGNAL);
    if (key.kind == ConsoleKey::LOST) lost_characters_ = true;
    if (key.kind != ConsoleKey::CHARACTER) continue;  // an interrupted wait or an extended key
    unsigned char character = key.character;
    if (character == CTRL_C) {  // Ctrl-Break at a prompt
      note_break();
      act_on_pending_requests();
    }
    if (character == CARRIAGE_RETURN || character == LINE_FEED) {
      put(CARRIAGE_RETURN);
      put(LINE_FEED);
      present_if_changed();
      break;
    }
    if (character == BACKSPACE) {
      if (length > 0) {
        --length;
        put(BACKSPACE);
        put(' ');
        put(BACKSPACE);
        present_if_changed();
      }
      continue;
    }
    if (character < 32) continue;  // Ctrl-Z and the other control keys add nothing
    // A full line drops further characters without echo, yet Backspace and Enter still work: at
    // 126, one Backspace makes room for one more.
    if (length == LINE_CAPACITY) continue;
    stored[length++] = static_cast<char>(character);
    put(character);
    present_if_changed();
  }
  // The cut comes after Enter, so the echo shows all that was typed: "abcdefg" with a maximum of 5
  // returns "abcde". No NUL is added.
  if (length > max_length) length = max_length;
  std::memcpy(line, stored, length);
  return length;
}

int ConsoleScreen::read_key() {
  act_on_pending_requests();
  present_if_changed();
  do_wait_work();
  // Ctrl-C comes back as 3 here, unlike in read_line(); interrupted waits and lost characters go
  // round again.
  for (;;) {
    ConsoleKey key = next_key();
    act_on_pending_requests();
    if (key.kind == ConsoleKey::HANG_UP) end_by_signal(HANG_UP_SIGNAL);
    if (key.kind == ConsoleKey::EXTENDED) return 0;
    if (key.kind == ConsoleKey::CHARACTER) return key.character;
  }
}

void ConsoleScreen::show_over_screen(const char* text, size_t length, int rows, int columns) {
  // Taken before the text is written, since writing moves the cursor.
  int row = cursor_row();
  write_over_screen(text, length);
  if (row > rows || columns < CONSOLE_COLUMNS) {  // not all of it can be seen: repeat it later
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
    keep_for_exit(text, length);
  }
}

bool ConsoleScreen::key_from_source(ConsoleKey& key) {
  if (key_source_ == nullptr) return false;
  // A negative answer means no key and leaves the caller's key untouched.
  int source_key = key_source_->poll_key(0);
  if (source_key == 0) key = {ConsoleKey::EXTENDED, 0};
  else if (source_key > 0) key = {ConsoleKey::CHARACTER, static_cast<unsigned char>(source_key)};
  return source_key >= 0;
}

void ConsoleScreen::drain_key_source() {
  if (key_source_ == nullptr) return;
  // The bound keeps a source that goes on delivering keys from holding the run here.
  for (int i = 0; i < 64 && key_source_->poll_key(0) >= 0; ++i) {
  }
}
