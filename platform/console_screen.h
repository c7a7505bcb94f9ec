// The console's own screen: the 80x25 cells with their attributes, the current window, the cursor,
// the writing rules, the line editor and the key read, shared by every console that shows cells.
// It reports no failure: Ctrl-Break and termination requests end the run (platform/run_end.h).
#pragma once

#include <cstddef>

#include "platform/console.h"
#include "platform/limits.h"

// A cell: a code page 866 character and its attribute, text colour | background << 4 | blink 0x80.
struct ConsoleCell {
  unsigned char character = ' ';
  unsigned char attribute = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

// One key as a realization delivers it.
struct ConsoleKey {
  enum Kind { NONE, CHARACTER, EXTENDED, HANG_UP, LOST, REPLY };
  Kind kind = NONE;             // NONE: the wait was interrupted (a signal), nothing was typed;
                                // LOST: a character that code page 866 lacks, or no UTF-8;
                                // REPLY: the terminal's answer to a question, no key (the
                                // terminal console never hands it on as one)
  unsigned char character = 0;  // code page 866, for CHARACTER
  bool operator==(const ConsoleKey&) const = default;
};

class ConsoleScreen : public Console {
 public:
  // cppcheck-suppress uninitMemberVar ; exit_text_ is read only below exit_text_length_
  ConsoleScreen();

  void window(int x1, int y1, int x2, int y2) override;
  void clear() override;
  void go_to(int x, int y) override;
  void text_colour(int colour) override;
  void background(int colour) override;
  void write(const char* text, size_t length, bool line_end) override;
  size_t read_line(char* line, size_t max_length) override;
  int read_key() override;
  void report(const char* text, size_t length) override;
  // Back from graphics: every cell blank in light grey on black, shown at once.
  void clear_whole_screen() override;
  // Pending keys discarded, "^C" and a line end at the cursor.
  void show_break() override;

  // What the screen holds; columns and rows of the whole screen, 1-based.
  const ConsoleCell& cell(int column, int row) const { return cells_[row - 1][column - 1]; }
  int cursor_column() const { return x_ + 1; }
  int cursor_row() const { return y_ + 1; }
  unsigned char attribute() const { return attribute_; }
  int window_left() const { return left_ + 1; }
  int window_top() const { return top_ + 1; }
  int window_right() const { return right_ + 1; }
  int window_bottom() const { return bottom_ + 1; }

  // The texts of report(), code page 866, each followed by CR LF: shown again after the terminal
  // is given back, where the scrolling of a small window cannot take them away.
  const char* exit_text() const { return exit_text_; }
  size_t exit_text_length() const { return exit_text_length_; }

 protected:
  // The rounds of every system console's key wait: how often the other key source (the window)
  // is asked, and the longest wait after which noted requests (a signal, Ctrl-Break) are looked at
  // again even when one came between the look and the wait.
  static constexpr int KEY_SOURCE_ROUND_MS = 10;
  static constexpr int IDLE_ROUND_MS = 200;

  // Waits for the next key. NONE when a signal ended the wait, so that noted requests are seen.
  virtual ConsoleKey next_key() = 0;
  virtual void discard_pending_keys() = 0;
  // Shows the cells and the cursor; called whenever they changed and are to be seen.
  virtual void present() = 0;
  virtual void ring_bell() = 0;

  // Writes text at the cursor as the process's standard output does: over the whole screen, in
  // the current colours, whatever the window.
  void write_over_screen(const char* text, size_t length);
  // The same for the standard output of a console that shows rows x columns of the screen: what
  // cannot all be seen there is kept to be shown again after the end.
  void show_over_screen(const char* text, size_t length, int rows, int columns);
  // A key of the other key source (the window) now, if it has one: true, with the key.
  bool key_from_source(ConsoleKey& key);
  // The other key source's pending keys dropped.
  void drain_key_source();
  void keep_for_exit(const char* text, size_t length);
  void present_if_changed();

  ConsoleCell cells_[CONSOLE_ROWS][CONSOLE_COLUMNS];
  bool changed_ = true;

 private:
  // Ctrl-Break shows "^C" and a line end and ends the run with 255; a termination signal ends it.
  void act_on_pending_requests();
  void put(unsigned char character);
  void next_row();
  void scroll_window();

  int left_ = 0, top_ = 0, right_ = CONSOLE_COLUMNS - 1, bottom_ = CONSOLE_ROWS - 1;  // 0-based
  int x_ = 0, y_ = 0;
  unsigned char attribute_ = 0x07;
  char exit_text_[1024];
  size_t exit_text_length_ = 0;
};
