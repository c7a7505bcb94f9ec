// The headless console, used when standard input is not a terminal: it shows nothing of the
// screens, reads each line and key from the files' standard input and reports to their standard
// error as UTF-8.
// While a graphics window is open, the key wait also takes the window's keys. A noted request
// (platform/last_nets.h) ends the run at each operation; nothing else fails.
#pragma once

#include "platform/console.h"
#include "platform/text_file.h"

class HeadlessConsole : public Console {
 public:
  // files: their standard input, shared with an input data file of empty name, and standard error.
  explicit HeadlessConsole(TextFiles& files) : in_(files.standard_input()), files_(files) {}

  void window(int, int, int, int) override;
  void clear() override;
  void go_to(int, int) override;
  void text_colour(int) override;
  void background(int) override;
  void write(const char* text, size_t length, bool line_end) override;
  size_t read_line(char* line, size_t max_length) override;
  int read_key() override;
  void report(const char* text, size_t length) override;
  bool reads_piped_lines() const override { return true; }

 private:
  int read_key_or_window_key();
  InputStream& in_;
  TextFiles& files_;
};
