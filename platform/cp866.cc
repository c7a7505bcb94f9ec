/*
 * Converts single bytes and whole texts from code page 866 to Unicode and UTF-8, and code points
 * back to bytes. Text conversion keeps control characters as they are; only cp866_glyph() replaces
 * them with visible signs.
 */
#include "platform/cp866.h"

char32_t cp866_to_unicode(unsigned char byte) {
  return byte < 0x80 ? byte : cp866_detail::HIGH_HALF[byte - 0x80];
}

unsigned char cp866_from_unicode(char32_t code_point) {
  return cp866_detail::byte_of(code_point);
}

namespace {
constexpr char32_t CONTROL_GLYPHS[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
constexpr char32_t DEL_GLYPH = U'\u2302';
}  // namespace

char32_t cp866_glyph(unsigned char byte) {
  if (byte < 32) return CONTROL_GLYPHS[byte];
  if (byte == 0x7F) return DEL_GLYPH;
  return cp866_to_unicode(byte);
}

size_t cp866_to_utf8(unsigned char byte, char* out) { return utf8_of(cp866_to_unicode(byte), out); }

size_t utf8_of(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  // U+263A gives E2 98 BA: the top 4 bits, then 6 and 6. There is no four-byte form, so the code
  // point must be below U+10000.
  out[0] = static_cast<char>(0xE0 | (code_point >> 12));
  out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 3;
}

size_t cp866_text_to_utf8(const char* text, size_t length, char* out, size_t capacity) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    char piece[3];
    size_t n = cp866_to_utf8(static_cast<unsigned char>(text[i]), piece);
    // The 1 keeps room for the NUL, and a character is never split: two 2-byte characters with
    // capacity 4 give only the first, length 2.
    if (used + n + 1 > capacity) break;
    for (size_t k = 0; k < n; ++k) out[used++] = piece[k];
  }
  if (capacity > 0) out[used] = '\0';
  return used;
}
