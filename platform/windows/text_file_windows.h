// The Windows realization of the system's text files (platform/system_text_files.h; UTF-8 names,
// UTF-16 at the system, binary mode, a console's streams as UTF-16 text) and what the other Windows
// devices share of it: error numbers for system error codes, UTF-16 names. Failures are returned.
#pragma once

#include <cstddef>
#include <string>

#include "platform/system_text_files.h"

// Bytes for a console as the UTF-16 it shows: code page 866 (line ends as they are), or UTF-8,
// whose sequence begun at the end waits in carry for the next bytes (and what carry held comes
// first); bytes that are no UTF-8 show as U+FFFD.
std::wstring console_text(const char* bytes, size_t length, bool cp866, std::string& carry);

// The run's error number for a system error code of an open or create: Windows' own for 2 file
// not found, 3 path not found, 4 too many open files, 5 access denied; the like of each mapped to
// it, a full disk to 101, another code below 256 as itself, else 5.
int error_number_for_system_error(unsigned long system_error);
// The errno that says the same (for the reason a person reads), EIO when none does.
int errno_for_system_error(unsigned long system_error);

// A UTF-8 name as UTF-16 for the system; false when the bytes are no UTF-8 (or hold a NUL).
bool utf16_name(const std::string& name, std::wstring& wide);
// UTF-16 text as UTF-8 (unpaired surrogates as U+FFFD).
std::string utf8_text(const wchar_t* text, size_t length);

