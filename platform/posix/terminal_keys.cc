#include "platform/posix/terminal_keys.h"

#include <cstring>

#include "platform/cp866.h"

namespace {
constexpr unsigned char ESC = 0x1B;
constexpr unsigned char DELETE = 0x7F;      // what the Backspace key sends
constexpr unsigned char BACKSPACE = 8;
constexpr size_t LONGEST_SEQUENCE = 64;     // a longer unfinished sequence is given up
constexpr size_t LONGEST_REPLY = 200;       // ... and a longer unfinished reply of kitty's

bool is_parameter(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool is_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }
}  // namespace

void TerminalKeyDecoder::add(const unsigned char* bytes, size_t count) {
  if (count > room()) count = room();
  std::memcpy(free_space(), bytes, count);
  added(count);
}

void TerminalKeyDecoder::consume(size_t count) {
  std::memmove(pending_, pending_ + count, length_ - count);
  length_ -= count;
}

void TerminalKeyDecoder::consume_reply(size_t count, ConsoleKey& key) {
  std::memcpy(reply_, pending_, count);
  reply_length_ = count;
  consume(count);
  key = {ConsoleKey::REPLY, 0};
}

bool TerminalKeyDecoder::next(ConsoleKey& key, bool no_more_coming) {
  while (length_ > 0) {
    unsigned char lead = pending_[0];

    if (lead == ESC) {
      if (length_ == 1) {
        if (!no_more_coming) return false;
        consume(1);
        key = {ConsoleKey::CHARACTER, ESC};
        return true;
      }
      unsigned char second = pending_[1];
      if (second == ESC || second < 0x20 || second == DELETE) {  // Escape, then another key
        consume(1);
        key = {ConsoleKey::CHARACTER, ESC};
        return true;
      }
      if (second == '_' && (length_ == 2 || pending_[2] == 'G')) {  // kitty's reply, up to ST
        if (length_ == 2) {
          if (!no_more_coming) return false;
          consume(2);  // Alt with '_'
          key = {ConsoleKey::EXTENDED, 0};
          return true;
        }
        size_t end = 3;
        while (end + 1 < length_ && !(pending_[end] == ESC && pending_[end + 1] == '\\')) ++end;
        if (end + 1 < length_) {
          consume_reply(end + 2, key);
          return true;
        }
        if (!no_more_coming && length_ < LONGEST_REPLY) return false;
        consume_reply(length_, key);  // unfinished: dropped as a reply
        return true;
      }
      if (second == '[' || second == 'O') {  // CSI or SS3: parameters, then one final byte
        size_t end = 2;
        while (end < length_ && is_parameter(pending_[end])) ++end;
        if (end == length_ && !no_more_coming && end < LONGEST_SEQUENCE) return false;
        bool has_final = end < length_ && is_final(pending_[end]);
        if (has_final) ++end;
        // Replies: ESC [ ? ... c (DA1), ESC [ ? ... S (XTSMGRAPHICS), ESC [ ... t (window sizes).
        unsigned char final = has_final ? pending_[end - 1] : 0;
        if (second == '[' && end > 2 && ((pending_[2] == '?' && (final == 'c' || final == 'S')) || final == 't')) {
          consume_reply(end, key);
          return true;
        }
        consume(end);
        key = {ConsoleKey::EXTENDED, 0};
        return true;
      }
      // Alt with a key: one extended key, whatever the key's length in UTF-8.
      Utf8Sequence sequence = decode_utf8(pending_ + 1, length_ - 1);
      size_t whole = 1 + (sequence.length > 0 ? sequence.length : 1);
      if (sequence.status == Utf8Sequence::INCOMPLETE) {
        if (!no_more_coming) return false;
        whole = length_;
      }
      consume(whole);
      key = {ConsoleKey::EXTENDED, 0};
      return true;
    }

    if (lead < 0x80) {
      consume(1);
      if (lead == 0)  // Ctrl-@ sends NUL, a key with an extended code
        key = {ConsoleKey::EXTENDED, 0};
      else
        key = {ConsoleKey::CHARACTER, lead == DELETE ? BACKSPACE : lead};
      return true;
    }

    // Text outside the code page, and bytes that are no UTF-8, are a LOST key.
    Utf8Sequence sequence = decode_utf8(pending_, length_);
    if (sequence.status == Utf8Sequence::INCOMPLETE) {
      if (!no_more_coming) return false;
      consume(length_);
      key = {ConsoleKey::LOST, 0};
      return true;
    }
    consume(sequence.length);
    unsigned char character =
        sequence.status == Utf8Sequence::COMPLETE ? cp866_from_unicode(sequence.code_point) : 0;
    key = character < 0x80 ? ConsoleKey{ConsoleKey::LOST, 0} : ConsoleKey{ConsoleKey::CHARACTER, character};
    return true;
  }
  return false;
}
