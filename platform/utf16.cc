/*
 * Converts names and text between UTF-8 and UTF-16, and console bytes to UTF-16. utf16_name
 * refuses malformed input, while utf8_text and console_text put U+FFFD in its place. State passes
 * between calls only in the carry of console_text, so each output stream needs its own.
 */
#include "platform/utf16.h"

#include "platform/cp866.h"

namespace {
void append_utf16(std::wstring& out, char32_t code_point) {
  if (code_point > 0xFFFF) {
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits 0x3D give 0xD83D, its lower ten 0x200
    // give 0xDE00.
    out += static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10));
    out += static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
  } else {
    out += static_cast<wchar_t>(code_point);
  }
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    // The lead byte takes the bits above the low six: U+0443 becomes 0xD1 0x83.
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}
}  // namespace

bool utf16_name(const std::string& name, std::wstring& wide) {
  wide.clear();
  // A NUL would end the name early at the system and so name another file.
  if (name.find('\0') != std::string::npos) return false;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(name.data());
  size_t left = name.size();
  std::wstring out;
  while (left > 0) {
    Utf8Sequence sequence = decode_utf8(at, left);
    // A sequence cut off at the end is refused too, and wide stays empty on every failure.
    if (sequence.status != Utf8Sequence::COMPLETE) return false;
    append_utf16(out, sequence.code_point);
    at += sequence.length;
    left -= sequence.length;
  }
  wide = std::move(out);
  return true;
}

std::string utf8_text(const wchar_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    // Keeps one 16-bit unit even where wchar_t is wider or signed.
    char32_t unit = static_cast<char32_t>(text[i]) & 0xFFFF;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
      char32_t next = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    // A high surrogate without its partner uses up one unit; the unit after it is judged by itself
    // in the next round.
    append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
  }
  return out;
}

std::wstring console_text(const char* bytes, size_t length, bool cp866, std::string& carry) {
  std::wstring out;
  // Each byte is a whole character here, so carry is neither read nor changed.
  if (cp866) {
    for (size_t i = 0; i < length; ++i)
      out += static_cast<wchar_t>(cp866_to_unicode(static_cast<unsigned char>(bytes[i])));
    return out;
  }
  std::string text = carry;
  text.append(bytes, length);
  carry.clear();
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  while (left > 0) {
    Utf8Sequence sequence = decode_utf8(at, left);
    if (sequence.status == Utf8Sequence::INCOMPLETE) {
      // If 0xD1 ends one call and 0x83 starts the next, the two are joined and decoded as U+0443.
      carry.assign(reinterpret_cast<const char*>(at), left);
      break;
    }
    // At least one byte is used up even for a sequence of length zero, or the loop would not end.
    size_t used = sequence.length > 0 ? sequence.length : 1;
    append_utf16(out, sequence.status == Utf8Sequence::COMPLETE ? sequence.code_point : 0xFFFD);
    at += used;
    left -= used;
  }
  return out;
}
