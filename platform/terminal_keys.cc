#include "platform/terminal_keys.h"

#include <cstring>

#include "platform/cp866.h"

namespace {
constexpr unsigned char ESC = 0x1B;
constexpr unsigned char DELETE = 0x7F;      // what the Backspace key sends
constexpr unsigned char BACKSPACE = 8;
constexpr size_t LONGEST_SEQUENCE = 32;     // a longer unfinished sequence is given up

bool is_parameter(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool is_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The number of continuation bytes after a UTF-8 lead byte; -1 when it leads nothing.
int continuation_count(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 1;
  if ((lead & 0xF0) == 0xE0) return 2;
  if ((lead & 0xF8) == 0xF0) return 3;
  return -1;
}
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
      if (second == '[' || second == 'O') {  // CSI or SS3: parameters, then one final byte
        size_t end = 2;
        while (end < length_ && is_parameter(pending_[end])) ++end;
        if (end == length_ && !no_more_coming && end < LONGEST_SEQUENCE) return false;
        if (end < length_ && is_final(pending_[end])) ++end;
        consume(end);
        key = {ConsoleKey::EXTENDED, 0};
        return true;
      }
      // Alt with a key: one extended key, whatever the key's length in UTF-8.
      int more = second < 0x80 ? 0 : continuation_count(second);
      size_t whole = 2 + static_cast<size_t>(more < 0 ? 0 : more);
      if (whole > length_) {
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

    int more = continuation_count(lead);
    if (more < 0) {  // a stray continuation byte
      consume(1);
      continue;
    }
    size_t whole = 1 + static_cast<size_t>(more);
    if (whole > length_) {
      if (!no_more_coming) return false;
      consume(length_);
      continue;
    }
    char32_t code_point = lead & (0x3F >> more);
    bool valid = true;
    for (size_t i = 1; i < whole; ++i) {
      if ((pending_[i] & 0xC0) != 0x80) {
        valid = false;
        whole = i;
        break;
      }
      code_point = (code_point << 6) | (pending_[i] & 0x3F);
    }
    consume(whole);
    if (!valid) continue;
    unsigned char character = cp866_from_unicode(code_point);
    if (character < 0x80) continue;  // no code page 866 character for it
    key = {ConsoleKey::CHARACTER, character};
    return true;
  }
  return false;
}
