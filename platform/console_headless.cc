#include "platform/console_headless.h"

#include <poll.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/text_file.h"

namespace {
// Ctrl-Break and termination requests are acted on at every console operation.
void act_on_pending_signals() {
  if (int signal_number = termination_signal()) end_process(128 + signal_number);
  if (break_noted()) end_process(255);
}

void write_utf8(int fd, const char* text, size_t length) {
  char utf8[1024];
  while (length > 0) {
    size_t piece = length < 256 ? length : 256;
    size_t bytes = cp866_text_to_utf8(text, piece, utf8, sizeof utf8);
    if (::write(fd, utf8, bytes) < 0) return;
    text += piece;
    length -= piece;
  }
}

// A UTF-8 sequence from standard input as one code page 866 character ('?' when it has none).
unsigned char next_character(InputStream& in) {
  int lead = stream_peek(in);
  stream_advance(in);
  if (lead < 0x80) return static_cast<unsigned char>(lead);
  int continuation = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  char32_t code_point = static_cast<char32_t>(lead & (0x3F >> continuation));
  for (int i = 0; i < continuation; ++i) {
    int byte = stream_peek(in);
    if (byte < 0 || (byte & 0xC0) != 0x80) return '?';
    stream_advance(in);
    code_point = (code_point << 6) | static_cast<char32_t>(byte & 0x3F);
  }
  unsigned char mapped = continuation ? cp866_from_unicode(code_point) : 0;
  return mapped != 0 ? mapped : '?';
}

// True when a byte (or the end) of standard input can be taken without blocking.
bool input_ready(InputStream& in) {
  if (in.next < in.end || in.ended) return true;
  pollfd ready{in.fd, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}
}  // namespace

void HeadlessConsole::window(int, int, int, int) { act_on_pending_signals(); }
void HeadlessConsole::clear() { act_on_pending_signals(); }
void HeadlessConsole::go_to(int, int) { act_on_pending_signals(); }
void HeadlessConsole::text_colour(int) { act_on_pending_signals(); }
void HeadlessConsole::background(int) { act_on_pending_signals(); }
void HeadlessConsole::write(const char*, size_t, bool) { act_on_pending_signals(); }

size_t HeadlessConsole::read_line(char* line, size_t max_length) {
  act_on_pending_signals();
  InputStream& in = standard_input_stream();
  in.break_ends_wait = true;
  size_t length = 0;
  for (;;) {
    int byte = stream_peek(in);
    act_on_pending_signals();
    if (byte < 0) break;
    if (byte == '\r') {
      stream_advance(in);
      if (stream_peek(in) == '\n') stream_advance(in);
      break;
    }
    if (byte == '\n') {
      stream_advance(in);
      break;
    }
    if (byte == 26) {  // Ctrl-Z adds nothing to the line
      stream_advance(in);
      continue;
    }
    unsigned char character = next_character(in);
    if (character == 8) {  // backspace removes the last character, as at the keyboard
      if (length > 0) --length;
    } else if (character >= 32 && length < max_length && length < 126) {
      line[length++] = static_cast<char>(character);
    }
  }
  in.break_ends_wait = false;
  return length;
}

int HeadlessConsole::read_key() {
  act_on_pending_signals();
  InputStream& in = standard_input_stream();
  if (key_source_ != nullptr) return read_key_or_window_key(in);
  in.break_ends_wait = true;
  int byte = stream_peek(in);
  in.break_ends_wait = false;
  act_on_pending_signals();
  stream_advance(in);
  return byte < 0 ? 0 : byte;
}

// A key from standard input or from the other source, whichever comes first. The end of standard
// input does not end this wait: the window can still give a key, or be closed.
int HeadlessConsole::read_key_or_window_key(InputStream& in) {
  constexpr int SLICE_MS = 10;  // how long a pending Ctrl-Break or a typed key can go unseen
  for (;;) {
    act_on_pending_signals();
    if (!in.ended && input_ready(in)) {
      int byte = stream_peek(in);
      if (byte >= 0) {
        stream_advance(in);
        return byte;
      }
    }
    int key = key_source_->poll_key(SLICE_MS);
    if (key >= 0) return key;
  }
}

void HeadlessConsole::report(const char* text, size_t length) {
  write_utf8(STDERR_FILENO, text, length);
  write_utf8(STDERR_FILENO, "\n", 1);
}
