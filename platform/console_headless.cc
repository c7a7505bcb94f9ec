#include "platform/console_headless.h"

#include <string>

#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/cp866.h"

namespace {

constexpr int LOST = -1;

// A UTF-8 sequence from standard input as one code page 866 character; LOST when the code page
// has none or the bytes are no UTF-8. A byte that cannot continue the sequence is left for the
// next character.
int next_character(InputStream& in) {
  unsigned char sequence[4];
  size_t have = 0;
  sequence[have++] = static_cast<unsigned char>(stream_peek(in));
  stream_advance(in);
  for (;;) {
    Utf8Sequence decoded = decode_utf8(sequence, have);
    if (decoded.status == Utf8Sequence::INVALID) return LOST;
    if (decoded.status == Utf8Sequence::COMPLETE) {
      if (decoded.code_point < 0x80) return static_cast<unsigned char>(decoded.code_point);
      unsigned char mapped = cp866_from_unicode(decoded.code_point);
      return mapped != 0 ? mapped : LOST;
    }
    int byte = stream_peek(in);
    if (byte < 0 || (byte & 0xC0) != 0x80) return LOST;
    stream_advance(in);
    sequence[have++] = static_cast<unsigned char>(byte);
  }
}
}  // namespace

void HeadlessConsole::window(int, int, int, int) { act_on_noted_requests(); }
void HeadlessConsole::clear() { act_on_noted_requests(); }
void HeadlessConsole::go_to(int, int) { act_on_noted_requests(); }
void HeadlessConsole::text_colour(int) { act_on_noted_requests(); }
void HeadlessConsole::background(int) { act_on_noted_requests(); }
void HeadlessConsole::write(const char*, size_t, bool) { act_on_noted_requests(); }

size_t HeadlessConsole::read_line(char* line, size_t max_length) {
  act_on_noted_requests();
  do_wait_work();
  size_t length = 0;
  for (;;) {
    int byte = stream_peek(in_);
    act_on_noted_requests();
    if (byte < 0) break;
    if (byte == KEY_ENTER) {
      stream_advance(in_);
      if (stream_peek(in_) == KEY_LINE_FEED) stream_advance(in_);
      break;
    }
    if (byte == KEY_LINE_FEED) {
      stream_advance(in_);
      break;
    }
    if (byte == KEY_CTRL_Z) {  // Ctrl-Z adds nothing to the line
      stream_advance(in_);
      continue;
    }
    int character = next_character(in_);
    if (character == LOST) {
      lost_characters_ = true;
    } else if (character == KEY_BACKSPACE) {  // removes the last character, as at the keyboard
      if (length > 0) --length;
    } else if (character >= 32 && length < max_length && length < LINE_CAPACITY) {
      line[length++] = static_cast<char>(character);
    }
  }
  return length;
}

int HeadlessConsole::read_key() {
  act_on_noted_requests();
  do_wait_work();
  if (key_source_ != nullptr) return read_key_or_window_key();
  int byte = stream_peek(in_);
  act_on_noted_requests();
  stream_advance(in_);
  return byte < 0 ? 0 : byte;
}

// A key from standard input or from the other source, whichever comes first. The end of standard
// input does not end this wait: the window can still give a key, or be closed.
int HeadlessConsole::read_key_or_window_key() {
  constexpr int SLICE_MS = 10;  // how long a pending Ctrl-Break or a typed key can go unseen
  for (;;) {
    act_on_noted_requests();
    if (!in_.ended && stream_ready(in_)) {
      int byte = stream_peek(in_);
      if (byte >= 0) {
        stream_advance(in_);
        return byte;
      }
    }
    int key = key_source_->poll_key(SLICE_MS);
    if (key >= 0) return key;
  }
}

void HeadlessConsole::report(const char* text, size_t length) {
  std::string utf8(4 * length + 1, '\0');
  utf8.resize(cp866_text_to_utf8(text, length, utf8.data(), utf8.size()));
  utf8 += '\n';
  files_.write_message(2, utf8.data(), utf8.size());
}
