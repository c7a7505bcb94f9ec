// The text console: an 80x25 screen of code page 866 cells in 16 colours with a current window,
// a line editor and a key read. The run calls the console_* procedures; which realization
// answers (the user's terminal, the headless pipe console, an in-memory one) it never knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cp866.h"
#include "platform/raster.h"

constexpr int CONSOLE_COLUMNS = 80;
constexpr int CONSOLE_ROWS = 25;

// Another place keys come from while the console waits for one (the graphics window).
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits at most timeout_ms for a key: its character (0 for a key with an extended code, also for
  // closing the window), or -1 when none came. Ctrl-Break is noted (platform/last_nets.h) instead.
  virtual int poll_key(int timeout_ms) = 0;
};

// Work that can be done while the console waits for the user (the graphics device's start, done
// while the title screen waits for its Enter instead of when the plot begins).
class WaitWork {
 public:
  virtual ~WaitWork() = default;
  virtual void while_waiting() = 0;
};

// The graphics screen as a console that shows pictures draws it: 640x480 colour indices and the
// 16 colours they show.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual const uint8_t* picture_pixels() const = 0;
  virtual void picture_palette(Rgb palette[16]) const = 0;
};

class Console {
 public:
  virtual ~Console() = default;

  virtual void window(int x1, int y1, int x2, int y2) = 0;
  virtual void clear() = 0;
  virtual void go_to(int x, int y) = 0;
  virtual void text_colour(int colour) = 0;
  virtual void background(int colour) = 0;
  // Code page 866 text at the cursor by the writing rules; line_end adds CR LF.
  virtual void write(const char* text, size_t length, bool line_end) = 0;
  // The line editor; stores at most max_length characters (code page 866) in line, returns the count.
  virtual size_t read_line(char* line, size_t max_length) = 0;
  // One key; its character, 0 for a key with an extended code.
  virtual int read_key() = 0;
  // A message that ends the run (code page 866): shown at the cursor with a line end, and kept
  // readable after the process has ended.
  virtual void report(const char* text, size_t length) = 0;

  // True when a character typed since the last call has no code page 866 character: the line
  // editor left it out of the line.
  bool take_lost_characters() {
    bool lost = lost_characters_;
    lost_characters_ = false;
    return lost;
  }
  // True for a console that reads its answers as lines of a piped standard input.
  virtual bool reads_piped_lines() const { return false; }

  // read_key waits on this source too (nullptr: no other source).
  virtual void set_key_source(KeySource* source) { key_source_ = source; }

  // work is done once, at the next wait for a line or a key, after the screen is drawn, and then
  // forgotten (nullptr: none).
  void set_wait_work(WaitWork* work) { wait_work_ = work; }

  // The end of a run (see platform/run_end.h). Shows text that the process writes to its standard
  // output when that output is this console's own screen; false when it is not.
  virtual bool show_standard_output_text(const char* text, size_t length) {
    (void)text;
    (void)length;
    return false;
  }
  // Ctrl-Break noticed outside the console: "^C" and a line end where the console shows text.
  virtual void show_break() {}
  // Gives the terminal back as it was before the run.
  virtual void restore() {}

  // Leaving graphics mode: every cell of the 80x25 screen blank in light grey on black, the
  // cursor at the top left; the current window and colours stay. A console that shows no screen
  // has nothing to do.
  virtual void clear_whole_screen() {}

  // True for a console on the user's terminal.
  virtual bool on_terminal() const { return false; }

  // Graphics mode on the console's own terminal, for when no window can be shown. Whether the
  // terminal can show a picture (asked once; later calls give the same answer); png_library:
  // the libpng a picture that needs one opens (empty: the system's); note gets why a picture the
  // terminal would show cannot be made (or is made another way), or stays empty.
  virtual bool can_show_picture(const std::string& png_library, std::string& note) {
    (void)png_library;
    (void)note;
    return false;
  }
  // What a person should know of the picture last shown (the size it was reduced to), or empty.
  virtual std::string picture_note() const { return {}; }
  // Graphics mode on (source) or off (nullptr). While it is on the console draws no cells and
  // shows the source's picture at its key waits; off, the terminal's screen is as before.
  virtual void show_picture(const PictureSource* source) { (void)source; }
  // The source's picture changed: shown again at the next key wait.
  virtual void picture_changed() {}

 protected:
  // The wait work, if any, done now and forgotten.
  void do_wait_work() {
    WaitWork* work = wait_work_;
    wait_work_ = nullptr;
    if (work != nullptr) work->while_waiting();
  }
  KeySource* key_source_ = nullptr;
  bool lost_characters_ = false;

 private:
  WaitWork* wait_work_ = nullptr;
};

// A console without a screen: the screen operations do nothing. The base of consoles that only
// answer reads or keep reports (the in-process run, tests).
class ScreenlessConsole : public Console {
 public:
  void window(int, int, int, int) override {}
  void clear() override {}
  void go_to(int, int) override {}
  void text_colour(int) override {}
  void background(int) override {}
  void write(const char*, size_t, bool) override {}
};

inline void console_window(Console& c, int x1, int y1, int x2, int y2) { c.window(x1, y1, x2, y2); }
inline void console_clear(Console& c) { c.clear(); }
inline void console_goto(Console& c, int x, int y) { c.go_to(x, y); }
inline void console_text_colour(Console& c, int colour) { c.text_colour(colour); }
inline void console_background(Console& c, int colour) { c.background(colour); }
inline void console_write(Console& c, const char* text, size_t length, bool line_end) {
  c.write(text, length, line_end);
}
template <size_t N>
void console_write(Console& c, const Cp866Text<N>& text, bool line_end) {
  c.write(text.bytes, text.length, line_end);
}
inline size_t console_read_line(Console& c, char* line, size_t max_length) {
  return c.read_line(line, max_length);
}
inline int console_read_key(Console& c) { return c.read_key(); }
template <size_t N>
void console_report(Console& c, const Cp866Text<N>& text) {
  c.report(text.bytes, text.length);
}
