// Code page 866, the single-byte charset of every text of the run: conversion to and from UTF-8,
// at compile time for the program's fixed texts and at run time for typed and shown text.
#pragma once

#include <cstddef>

// The Unicode code point of a code page 866 byte.
char32_t cp866_to_unicode(unsigned char byte);

// The code page 866 byte of a code point; 0 when the code page has none.
unsigned char cp866_from_unicode(char32_t code_point);

// Appends the UTF-8 form of a code page 866 byte to out (1 to 3 bytes); returns the count.
size_t cp866_to_utf8(unsigned char byte, char* out);

// The glyph the screen shows for a code page 866 byte: the control characters 0-31 and DEL by the
// glyphs of the screen's font (U+263A for 1, U+2302 for DEL), every other byte its character.
// The one table of them for every console that shows cells.
char32_t cp866_glyph(unsigned char byte);

// The UTF-8 form of a code point below U+10000 into out (1 to 3 bytes); returns the count.
size_t utf8_of(char32_t code_point, char* out);

// UTF-8 of a whole code page 866 text into out (capacity bytes, NUL-terminated); returns its length.
size_t cp866_text_to_utf8(const char* text, size_t length, char* out, size_t capacity);

// One UTF-8 sequence at the start of bytes[0, available): COMPLETE with its code point, INCOMPLETE
// when more bytes are needed (length: those present), INVALID when the bytes lead nothing or a
// continuation is missing (length: the bytes to drop, the offending one not among them), and for
// a form no encoder makes (an overlong form, a surrogate, beyond U+10FFFF: length, the whole).
struct Utf8Sequence {
  enum Status { COMPLETE, INCOMPLETE, INVALID };
  Status status;
  size_t length;
  char32_t code_point;
};

constexpr Utf8Sequence decode_utf8(const unsigned char* bytes, size_t available) {
  if (available == 0) return {Utf8Sequence::INCOMPLETE, 0, 0};
  unsigned char lead = bytes[0];
  if (lead < 0x80) return {Utf8Sequence::COMPLETE, 1, lead};
  int more = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (more < 0) return {Utf8Sequence::INVALID, 1, 0};
  char32_t code_point = lead & (0x3Fu >> more);
  for (size_t i = 1; i <= static_cast<size_t>(more); ++i) {
    if (i >= available) return {Utf8Sequence::INCOMPLETE, i, 0};
    if ((bytes[i] & 0xC0) != 0x80) return {Utf8Sequence::INVALID, i, 0};
    code_point = (code_point << 6) | (bytes[i] & 0x3Fu);
  }
  size_t length = static_cast<size_t>(more) + 1;
  constexpr char32_t SMALLEST[4] = {0, 0x80, 0x800, 0x10000};
  if (code_point < SMALLEST[more] || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF))
    return {Utf8Sequence::INVALID, length, 0};
  return {Utf8Sequence::COMPLETE, length, code_point};
}

namespace cp866_detail {
constexpr char32_t HIGH_HALF[128] = {
#include "platform/cp866_table.inc"
};

constexpr unsigned char byte_of(char32_t code_point) {
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  for (int i = 0; i < 128; ++i)
    if (HIGH_HALF[i] == code_point) return static_cast<unsigned char>(0x80 + i);
  return 0;
}
}  // namespace cp866_detail

// A fixed text of the program, written in the source as UTF-8 and held as code page 866 bytes.
template <size_t N>
struct Cp866Text {
  char bytes[N] = {};
  size_t length = 0;

  consteval Cp866Text(const char (&utf8)[N]) {
    unsigned char text[N] = {};
    for (size_t k = 0; k < N; ++k) text[k] = static_cast<unsigned char>(utf8[k]);
    size_t i = 0;
    while (i + 1 < N) {
      Utf8Sequence sequence = decode_utf8(text + i, N - 1 - i);
      if (sequence.status != Utf8Sequence::COMPLETE) throw "text that is not UTF-8";
      i += sequence.length;
      unsigned char byte = cp866_detail::byte_of(sequence.code_point);
      if (byte == 0) throw "character outside code page 866";  // a compile-time error
      bytes[length++] = static_cast<char>(byte);
    }
  }
};
