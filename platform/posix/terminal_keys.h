// The key decoder of the terminal console: splits the bytes a terminal sends into keys (escape
// sequences of cursor and function keys in their CSI and SS3 forms, Alt combinations, a lone ESC,
// UTF-8 text as code page 866) and the terminal's replies to questions (DA1 and XTSMGRAPHICS
// "ESC [ ? ... c/S", window reports "ESC [ ... t", kitty's "ESC _ G ... ESC \"), which are no
// keys, however they end. Bytes it cannot use are dropped; it reports no failure.
#pragma once

#include <cstddef>

#include "platform/console_screen.h"

class TerminalKeyDecoder {
 public:
  static constexpr size_t CAPACITY = 256;
  // A sequence that opens as a reply (ESC [ ?, ESC [ 4 ; or ESC [ 6 ;, ESC _ G) is a reply up to
  // its final byte (kitty's: ESC \), the next ESC, LONGEST_REPLY bytes, or the moment nothing
  // followed within REPLY_WAIT_MS; only ESC [ 4 ; and ESC [ 6 ; with a key's final byte and
  // nothing but parameters before it (Ctrl+End, Ctrl+PageDown: ESC [ 6 ; 5 ~) are keys.
  static constexpr size_t LONGEST_REPLY = 4096;
  static constexpr int REPLY_WAIT_MS = 100;

  // Room for more bytes, and where they go; added() then counts the bytes put there.
  size_t room() const { return CAPACITY - length_; }
  unsigned char* free_space() { return pending_ + length_; }
  void added(size_t count) { length_ += count; }
  void add(const unsigned char* bytes, size_t count);

  // The next whole key, false when the bytes so far are none or only the start of one. With
  // no_more_coming (nothing followed within the timeout), a started sequence is taken as it
  // stands: a lone ESC is the Escape key, an unfinished reply a reply.
  bool next(ConsoleKey& key, bool no_more_coming);

  bool has_pending() const { return length_ > 0 || open_ != Open::none; }
  // The bytes so far end in an unfinished reply: its rest is awaited REPLY_WAIT_MS.
  bool reply_open() const { return open_ != Open::none; }
  // The bytes of the last REPLY that next() gave; none for a malformed one (cut short, longer
  // than CAPACITY, with bytes inside that belong in no reply), which is dropped whole.
  const unsigned char* reply() const { return reply_; }
  size_t reply_length() const { return reply_length_; }
  void clear() {
    length_ = 0;
    open_ = Open::none;
  }

 private:
  enum class Open { none, private_report, window_report, graphics };
  void consume(size_t count);
  void consume_reply(size_t count, ConsoleKey& key);
  void open_reply(Open kind, size_t opening);
  void keep(unsigned char byte);
  bool go_on_with_reply(ConsoleKey& key, bool no_more_coming);

  // cppcheck-suppress uninitMemberVarPrivate ; read only below length_
  unsigned char pending_[CAPACITY];
  size_t length_ = 0;
  // cppcheck-suppress uninitMemberVarPrivate ; read only below reply_length_
  unsigned char reply_[CAPACITY];
  size_t reply_length_ = 0;
  Open open_ = Open::none;  // the reply that the pending bytes go on with
  size_t reply_total_ = 0;  // its bytes so far, kept or not
  bool reply_whole_ = true;  // all of them kept, and well formed so far
};
