// The terminal console: the console's screen drawn on the user's terminal (the controlling
// terminal, /dev/tty) with VT/xterm sequences, and its keys read there in raw mode. open() gives
// nullptr when there is no terminal to open; later write failures (a hung-up terminal) are ignored.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/console_screen.h"
#include "platform/terminal_keys.h"

class TerminalConsole : public ConsoleScreen {
 public:
  // Opens the controlling terminal, keeps its modes and switches it to raw input.
  // draws: false for a console that only reads keys raw and shows nothing of its screen (its
  // reports are printed after the terminal is given back).
  static std::unique_ptr<TerminalConsole> open(bool draws = true);
  // The same on a terminal already open (it is closed with the console); nullptr when tty is none.
  static std::unique_ptr<TerminalConsole> open_on(int tty, bool draws = true);
  ~TerminalConsole() override;

  bool show_standard_output_text(const char* text, size_t length) override;
  // Modes, colours and cursor as before the run; the picture stays, the texts of report() follow
  // it, and the next output starts at the left of an empty line.
  void restore() override;

 protected:
  ConsoleKey next_key() override;
  void discard_pending_keys() override;
  void present() override;
  void ring_bell() override;

 private:
  explicit TerminalConsole(int tty, const termios& saved, const termios& raw);
  void read_size();
  // A stop and continue or a resize since the last look: raw modes again, the size read again,
  // everything to be drawn again. True when there was one.
  bool take_noted_changes();
  std::string leave_bytes() const;  // what gives the terminal's screen back tidy
  void keep_leave_bytes();          // ... kept for the last nets
  void send(const std::string& bytes);
  void move_to(std::string& out, int column, int row) const;  // 1-based

  int tty_;
  termios saved_;
  termios raw_;
  bool restored_ = false;
  bool draws_ = true;
  int rows_ = CONSOLE_ROWS;
  int columns_ = CONSOLE_COLUMNS;
  bool drawn_ = false;        // something of the screen has been drawn
  bool redraw_all_ = true;    // the terminal's picture is unknown (start, resize)
  ConsoleCell shown_[CONSOLE_ROWS][CONSOLE_COLUMNS];
  TerminalKeyDecoder decoder_;
  std::string frame_;
};
