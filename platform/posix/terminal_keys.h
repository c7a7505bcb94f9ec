// The key decoder of the terminal console: splits the bytes a terminal sends into keys (escape
// sequences of cursor and function keys in their CSI and SS3 forms, Alt combinations, a lone ESC,
// UTF-8 text as code page 866) and the terminal's replies to questions (DA1 and XTSMGRAPHICS
// "ESC [ ? ... c/S", window reports "ESC [ ... t", kitty's "ESC _ G ... ESC \"), which are no
// keys. Bytes it cannot use are dropped; it reports no failure.
#pragma once

#include <cstddef>

#include "platform/console_screen.h"

class TerminalKeyDecoder {
 public:
  static constexpr size_t CAPACITY = 256;

  // Room for more bytes, and where they go; added() then counts the bytes put there.
  size_t room() const { return CAPACITY - length_; }
  unsigned char* free_space() { return pending_ + length_; }
  void added(size_t count) { length_ += count; }
  void add(const unsigned char* bytes, size_t count);

  // The next whole key, false when the bytes so far are none or only the start of one. With
  // no_more_coming (nothing followed within the timeout), a started sequence is taken as it
  // stands: a lone ESC is the Escape key.
  bool next(ConsoleKey& key, bool no_more_coming);

  bool has_pending() const { return length_ > 0; }
  // The bytes of the last REPLY that next() gave.
  const unsigned char* reply() const { return reply_; }
  size_t reply_length() const { return reply_length_; }
  void clear() { length_ = 0; }

 private:
  void consume(size_t count);
  void consume_reply(size_t count, ConsoleKey& key);

  // cppcheck-suppress uninitMemberVarPrivate ; read only below length_
  unsigned char pending_[CAPACITY];
  size_t length_ = 0;
  // cppcheck-suppress uninitMemberVarPrivate ; read only below reply_length_
  unsigned char reply_[CAPACITY];
  size_t reply_length_ = 0;
};
