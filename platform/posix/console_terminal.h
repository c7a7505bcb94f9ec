// The terminal console: the console's screen drawn on the user's terminal (the controlling
// terminal, /dev/tty) with VT/xterm sequences, and its keys read there in raw mode. open() gives
// nullptr when there is no terminal to open; later write failures (a hung-up terminal) are ignored.
#pragma once

#include <termios.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/console_screen.h"
#include "platform/posix/terminal_fit.h"
#include "platform/posix/terminal_keys.h"
#include "platform/posix/terminal_replies.h"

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
  // it, and the next output starts at the left of an empty line. The replies of a round of
  // questions still unanswered are read and dropped first, for at most 100 ms.
  void restore() override;

  // The terminal asked (kitty's graphics query and DA1; then its sizes) within about a second,
  // kitty's answer awaited a moment after a DA1 without sixel; keys typed meanwhile stay keys,
  // replies that come later are dropped. Sixel or kitty's protocol, on the alternate screen.
  bool on_terminal() const override { return true; }
  bool can_show_picture(const std::string& png_library, std::string& note) override;
  std::string picture_note() const override;
  void show_picture(const PictureSource* source) override;
  void picture_changed() override { picture_dirty_ = true; }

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
  std::string picture_leave_bytes() const;
  void keep_leave_bytes();          // ... kept for the last nets
  void send(const std::string& bytes);
  void move_to(std::string& out, int column, int row) const;  // 1-based
  // Sends questions and reads replies until the count of DA1 replies reaches wanted or timeout_ms
  // have passed (a termination or Ctrl-Break ends it, a resize does not); keys read meanwhile are
  // kept in order. wanted is then the count of rounds asked.
  bool ask(const char* questions, int wanted, int timeout_ms);
  // The same without a question: until the DA1 replies reach wanted (or, kitty_wanted, kitty's
  // graphics answer came). After restore() keys read are dropped and only the time ends it.
  bool await_replies(int wanted, bool kitty_wanted, int timeout_ms);
  // A reply read during the key wait: dropped, but a DA1 reply ends its round.
  void note_late_reply();
  PictureArea current_area() const;
  void draw_picture();
  // Sends the bytes of a picture a piece at a time while the terminal takes them, and stops at a
  // key typed meanwhile (kept for the key wait), a noted signal or a hang-up; bytes cut short
  // between begin and end are followed by cut_off, which ends the picture's sequence. True when
  // all of them were sent.
  bool send_answerable(const std::string& bytes, size_t begin, size_t end, const char* cut_off);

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

  enum class Pictures { unasked, none, sixel, kitty };
  Pictures pictures_ = Pictures::unasked;
  TerminalAnswers answers_;
  PictureArea area_;                      // the sizes as the questions found them
  std::string png_library_;               // the libpng for kitty's pictures (empty: the system's)
  PictureFit shown_fit_;                  // the size the picture was last shown at
  int rounds_asked_ = 0;  // rounds of questions sent, each answered by its DA1 reply
  std::deque<ConsoleKey> typed_ahead_;    // keys read while replies were awaited
  const PictureSource* picture_ = nullptr;  // graphics mode is on
  bool picture_dirty_ = false;
};
