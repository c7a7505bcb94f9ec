/*
 * Converts between code page 866 bytes, Unicode code points and UTF-8, with whole texts encoded
 * one byte at a time through the single-byte conversion.
 */
#include "platform/cp866.h"

char32_t cp866_to_unicode(unsigned char byte) {
  return byte < 0x80 ? byte : cp866_detail::HIGH_HALF[byte - 0x80];
}

unsigned char cp866_from_unicode(char32_t code_point) {
  return cp866_detail::byte_of(code_point);
}

size_t cp866_to_utf8(unsigned char byte, char* out) {
  char32_t cp = cp866_to_unicode(byte);
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

size_t cp866_text_to_utf8(const char* text, size_t length, char* out, size_t capacity) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    char piece[3];
    size_t n = cp866_to_utf8(static_cast<unsigned char>(text[i]), piece);
    // The extra 1 keeps room for the terminator, and a character that does not fit whole ends the
    // text. With capacity 3, one two-byte character fits and nothing after it.
    if (used + n + 1 > capacity) break;
    for (size_t k = 0; k < n; ++k) out[used++] = piece[k];
  }
  if (capacity > 0) out[used] = '\0';
  return used;
}
