// The tests' own code page 866 for their texts, made of ASCII and Russian letters: by the code
// page's layout, independent of platform/cp866; a text outside those throws invalid_argument.
#pragma once

#include <stdexcept>
#include <string>

// Code page 866 bytes of a UTF-8 test text (А..п at 0x80..0xAF, р..я at 0xE0..0xEF, Ё ё at
// 0xF0 0xF1).
inline std::string cp866(const std::string& utf8) {
  std::string bytes;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    if ((lead & 0xE0) != 0xC0 || i + 1 >= utf8.size())
      throw std::invalid_argument("test text outside ASCII and Russian letters");
    unsigned code_point = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    i += 2;
    unsigned byte;
    if (code_point >= 0x410 && code_point <= 0x43F) byte = 0x80 + (code_point - 0x410);  // А..п
    else if (code_point >= 0x440 && code_point <= 0x44F) byte = 0xE0 + (code_point - 0x440);  // р..я
    else if (code_point == 0x401) byte = 0xF0;  // Ё
    else if (code_point == 0x451) byte = 0xF1;  // ё
    else throw std::invalid_argument("test text outside ASCII and Russian letters");
    bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}
