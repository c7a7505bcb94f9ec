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

// UTF-8 of a whole code page 866 text into out (capacity bytes, NUL-terminated); returns its length.
size_t cp866_text_to_utf8(const char* text, size_t length, char* out, size_t capacity);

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
    size_t i = 0;
    while (i + 1 < N) {
      unsigned char lead = static_cast<unsigned char>(utf8[i]);
      char32_t code_point;
      if (lead < 0x80) {
        code_point = lead;
        i += 1;
      } else if ((lead & 0xE0) == 0xC0) {
        code_point = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        i += 2;
      } else {
        code_point = ((lead & 0x0Fu) << 12) |
                     ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                     (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
        i += 3;
      }
      unsigned char byte = cp866_detail::byte_of(code_point);
      if (byte == 0) throw "character outside code page 866";  // a compile-time error
      bytes[length++] = static_cast<char>(byte);
    }
  }
};
