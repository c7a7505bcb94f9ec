#include "platform/posix/terminal_keys.h"

#include <cstring>

#include "platform/cp866.h"

namespace {
constexpr unsigned char ESC = 0x1B;
constexpr unsigned char DELETE = 0x7F;      // what the Backspace key sends
constexpr unsigned char BACKSPACE = 8;
constexpr size_t LONGEST_SEQUENCE = 64;     // a longer unfinished key sequence is given up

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

void TerminalKeyDecoder::open_reply(Open kind, size_t opening) {
  open_ = kind;
  reply_length_ = 0;
  reply_total_ = 0;
  reply_whole_ = true;
  for (size_t i = 0; i < opening; ++i) keep(pending_[i]);
  consume(opening);
}

void TerminalKeyDecoder::keep(unsigned char byte) {
  if (reply_length_ < CAPACITY)
    reply_[reply_length_++] = byte;
  else
    reply_whole_ = false;
  ++reply_total_;
}

// The open reply taken on as far as the pending bytes go; true when it ended (a REPLY, or the key
// that a window report's opening turned out to be).
bool TerminalKeyDecoder::go_on_with_reply(ConsoleKey& key, bool no_more_coming) {
  size_t at = 0;
  bool ended = false;
  unsigned char final = 0;
  while (at < length_ && !ended && reply_total_ < LONGEST_REPLY) {
    unsigned char byte = pending_[at];
    if (byte == ESC && open_ == Open::graphics && at + 1 < length_ && pending_[at + 1] == '\\') {
      keep(ESC);
      keep('\\');
      at += 2;
      final = '\\';
      ended = true;
    } else if (byte == ESC && open_ == Open::graphics && at + 1 == length_) {
      if (!no_more_coming) break;  // perhaps the first half of ESC backslash
      keep(ESC);
      ++at;
    } else if (byte == ESC) {
      ended = true;  // cut short by the next sequence, which is left for later
    } else {
      keep(byte);
      ++at;
      if (open_ != Open::graphics && is_final(byte)) {
        final = byte;
        ended = true;
      } else if (open_ != Open::graphics && !is_parameter(byte)) {
        reply_whole_ = false;
      }
    }
  }
  consume(at);
  if (!ended && reply_total_ < LONGEST_REPLY && !no_more_coming) return false;
  if (final == 0) reply_whole_ = false;  // cut short, by time or length
  Open kind = open_;
  open_ = Open::none;
  if (kind == Open::window_report && final != 't' && final != 0 && reply_whole_) {
    key = {ConsoleKey::EXTENDED, 0};  // Ctrl+End, Ctrl+PageDown
    return true;
  }
  if (!reply_whole_) reply_length_ = 0;
  key = {ConsoleKey::REPLY, 0};
  return true;
}

bool TerminalKeyDecoder::next(ConsoleKey& key, bool no_more_coming) {
  if (open_ != Open::none) return go_on_with_reply(key, no_more_coming);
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
        open_reply(Open::graphics, 3);
        return go_on_with_reply(key, no_more_coming);
      }
      if (second == '[' && length_ >= 3 && pending_[2] == '?') {
        open_reply(Open::private_report, 3);
        return go_on_with_reply(key, no_more_coming);
      }
      if (second == '[' && length_ >= 4 && (pending_[2] == '4' || pending_[2] == '6') &&
          pending_[3] == ';') {
        open_reply(Open::window_report, 4);
        return go_on_with_reply(key, no_more_coming);
      }
      if (second == '[' || second == 'O') {  // CSI or SS3: parameters, then one final byte
        size_t end = 2;
        while (end < length_ && is_parameter(pending_[end])) ++end;
        if (end == length_ && !no_more_coming && end < LONGEST_SEQUENCE) return false;
        bool has_final = end < length_ && is_final(pending_[end]);
        if (has_final) ++end;
        // Other window reports, ESC [ ... t, are replies too.
        unsigned char final = has_final ? pending_[end - 1] : 0;
        if (second == '[' && end > 2 && final == 't') {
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
