// The Windows console: the console's screen written as cells into the Windows console's screen
// buffer (WriteConsoleOutputW), its keys read as the console's input records. open() gives nullptr
// when standard input is no console; later failures of the console (a closed window) are ignored.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>

#include "platform/console_screen.h"

// The pure parts, for tests.
// A cell's attribute (text | background << 4 | blink 0x80) as the console's FOREGROUND_* and
// BACKGROUND_* bits: the colour numbers are the same bits; blink, which the console lacks, is
// left out (its bit would be a bright background).
WORD windows_console_attribute(unsigned char attribute);
// A code page 866 character as the console shows it (the control characters by their glyphs).
wchar_t windows_console_character(unsigned char character);
// One row of cells as the console's CHAR_INFO.
void windows_console_row(const ConsoleCell* cells, int count, CHAR_INFO* out);
// The keys of one input record, appended to keys: a key down's character in code page 866 (Enter
// 13, Backspace 8, Ctrl-C 3 when the console's own processing is off), an extended key (cursor,
// function keys, Alt with a letter) as EXTENDED, a character the code page lacks as LOST; a key
// down repeated as often as the console counted it; the Alt+numpad character at Alt's release.
// Other records and bare shift keys give nothing.
void windows_console_keys(const INPUT_RECORD& record, std::deque<ConsoleKey>& keys);

class WindowsConsole : public ConsoleScreen {
 public:
  // Opens the console of standard input and its screen buffer (CONOUT$), keeps their modes, the
  // buffer's colours and cursor, and switches the input to raw keys. draws: false for a console
  // that only reads keys raw and shows nothing of its screen (its reports are written when the
  // console is given back).
  static std::unique_ptr<WindowsConsole> open(bool draws = true);
  ~WindowsConsole() override;

  bool show_standard_output_text(const char* text, size_t length) override;
  // Modes, colours and cursor as before the run; the picture stays, the texts of report() follow
  // it on the row below it, where the shell's prompt follows them.
  void restore() override;
  bool on_terminal() const override { return true; }

 protected:
  ConsoleKey next_key() override;
  void discard_pending_keys() override;
  void present() override;
  void ring_bell() override;

 private:
  WindowsConsole(HANDLE input, HANDLE output, DWORD input_mode, DWORD output_mode,
                 const CONSOLE_SCREEN_BUFFER_INFO& buffer, const CONSOLE_CURSOR_INFO& cursor);
  // Where the picture's top left stands in the buffer, and how much of it the window shows.
  void read_window();
  void write_text(const wchar_t* text, size_t length);

  HANDLE input_;
  HANDLE output_;
  DWORD saved_input_mode_;
  DWORD saved_output_mode_;
  CONSOLE_SCREEN_BUFFER_INFO saved_buffer_;
  CONSOLE_CURSOR_INFO saved_cursor_;
  bool draws_ = true;
  bool restored_ = false;
  bool drawn_ = false;
  bool redraw_all_ = true;
  SHORT origin_left_ = 0, origin_top_ = 0;
  int rows_ = CONSOLE_ROWS, columns_ = CONSOLE_COLUMNS;  // of the window, at most the screen's
  ConsoleCell shown_[CONSOLE_ROWS][CONSOLE_COLUMNS];
  std::deque<ConsoleKey> keys_;
};
