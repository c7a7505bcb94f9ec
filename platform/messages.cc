#include "platform/messages.h"

#include <cstdio>
#include <string_view>

#include "platform/limits.h"
#include "platform/translation.h"

namespace {
// The marks from_outside() puts around a text, and before a byte of it that is one of them.
constexpr char OPEN = '\x01';
constexpr char CLOSE = '\x02';
constexpr char LITERAL = '\x10';
// The least code point of a sequence of each length: below it, an overlong form.
constexpr unsigned LEAST_CODE[] = {0, 0, 0x80, 0x800, 0x10000};

void append_escape(std::string& out, unsigned char byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  out += escape;
}

// The length of the valid UTF-8 sequence at bytes[at] that is no control (1 to 4), or 0.
size_t printable_sequence(const std::string& bytes, size_t at) {
  unsigned char first = static_cast<unsigned char>(bytes[at]);
  if (first >= 0x20 && first < 0x7F) return 1;
  size_t length = first >= 0xC2 && first <= 0xDF   ? 2
                  : first >= 0xE0 && first <= 0xEF ? 3
                  : first >= 0xF0 && first <= 0xF4 ? 4
                                                   : 0;
  if (length == 0 || at + length > bytes.size()) return 0;
  unsigned code = first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  if (code < LEAST_CODE[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;  // a C1 control
  return length;
}
}  // namespace

std::string from_outside(const std::string& text) {
  std::string marked(1, OPEN);
  for (char byte : text) {
    if (byte == OPEN || byte == CLOSE || byte == LITERAL) marked += LITERAL;
    marked += byte;
  }
  marked += CLOSE;
  return marked;
}

std::string shown_bytes(const std::string& bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = printable_sequence(bytes, at);
    if (length == 0) {
      append_escape(out, static_cast<unsigned char>(bytes[at]));
      ++at;
    } else {
      out.append(bytes, at, length);
      at += length;
    }
  }
  return out;
}

size_t first_line_end(const std::string& text) {
  bool marked = false;
  for (size_t at = 0; at < text.size(); ++at) {
    if (marked && text[at] == LITERAL) {
      ++at;
    } else if (text[at] == OPEN || text[at] == CLOSE) {
      marked = text[at] == OPEN;
    } else if (!marked && text[at] == '\n') {
      return at;
    }
  }
  return std::string::npos;
}

std::string shown_message(const std::string& text) {
  std::string out;
  std::string piece;  // the bytes since the last line end or mark, escaped as one
  for (size_t at = 0; at < text.size(); ++at) {
    char byte = text[at];
    if (byte == '\n') {
      out += shown_bytes(piece);
      piece.clear();
      out += '\n';
    } else if (byte == OPEN) {
      out += shown_bytes(piece);
      piece.clear();
      for (++at; at < text.size() && text[at] != CLOSE; ++at) {
        if (text[at] == LITERAL && at + 1 < text.size()) ++at;
        piece += text[at];
      }
      out += shown_bytes(piece);
      piece.clear();
    } else {
      piece += byte;
    }
  }
  out += shown_bytes(piece);
  return out;
}

void Messages::add(const std::string& line) {
  if (line.empty()) return;
  lines_ += line;
  lines_ += '\n';
}

const char* display_lost_line() {
  constexpr const char* ENGLISH =
      marked("the display was lost during the plot; the results file is complete");
  static_assert(std::string_view(ENGLISH) == DISPLAY_LOST_LINE);
  return tr(ENGLISH);
}

void Messages::warning(const std::string& line) { add(filled(tr("warning: %s"), {line})); }

std::string Messages::text() const {
  std::string shown = shown_message(lines_);
  // A stray mark that no from_outside() closed has shown the rest as one piece, its LF escaped.
  if (!shown.empty() && shown.back() != '\n') shown += '\n';
  std::string text;
  size_t start = 0;
  while (start < shown.size()) {
    size_t stop = shown.find('\n', start);
    text += PROGRAM_NAME;
    text += ": ";
    text.append(shown, start, stop + 1 - start);
    start = stop + 1;
  }
  return text;
}
