// UTF-16 beside code page 866 and UTF-8: names and texts as a system with UTF-16 at its calls
// (Windows) takes and gives them, units held in wchar_t. Pure conversions; a name that is no
// UTF-8 is refused (false), text with unpaired surrogates or bad bytes gets U+FFFD.
#pragma once

#include <cstddef>
#include <string>

// A UTF-8 name as UTF-16; false when the bytes are no UTF-8 (or hold a NUL).
bool utf16_name(const std::string& name, std::wstring& wide);

// UTF-16 text as UTF-8 (unpaired surrogates as U+FFFD).
std::string utf8_text(const wchar_t* text, size_t length);

// Bytes for a console as the UTF-16 it shows: code page 866 (line ends as they are), or UTF-8,
// whose sequence begun at the end waits in carry for the next bytes (and what carry held comes
// first); bytes that are no UTF-8 show as U+FFFD.
std::wstring console_text(const char* bytes, size_t length, bool cp866, std::string& carry);
