// The in-memory console: the console's screen model with keys from a script, for tests that look
// at the cells, colours and cursor. The run ends as every run does (platform/run_end.h); a key read
// after the script is used up throws MemoryConsole::KeysUsedUp.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "platform/console_screen.h"

class MemoryConsole : public ConsoleScreen {
 public:
  struct KeysUsedUp {};

  // Queues code page 866 characters as typed keys (a byte 0 is taken as an extended key).
  void type(const std::string& cp866_keys);
  void type_key(ConsoleKey key) { keys_.push_back(key); }
  size_t keys_left() const { return keys_.size(); }

  // When true, the process's standard output is taken to be this console's screen.
  void set_standard_output_is_screen(bool value) { standard_output_is_screen_ = value; }
  bool show_standard_output_text(const char* text, size_t length) override;

  int presents() const { return presents_; }
  int bells() const { return bells_; }
  int discards() const { return discards_; }

  // The characters of cells [column, column + count) of a row, code page 866.
  std::string text_at(int column, int row, int count) const;

 protected:
  ConsoleKey next_key() override;
  void discard_pending_keys() override;
  void present() override { ++presents_; }
  void ring_bell() override { ++bells_; }

 private:
  std::deque<ConsoleKey> keys_;
  bool standard_output_is_screen_ = false;
  int presents_ = 0;
  int bells_ = 0;
  int discards_ = 0;
};
