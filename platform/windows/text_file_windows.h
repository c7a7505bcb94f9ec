// The Windows realization of the system's text files (platform/system_text_files.h; UTF-8 names,
// UTF-16 at the system, binary mode, a console's streams as UTF-16 text) and what the other Windows
// devices share of it: error numbers for system error codes (UTF-16 names: platform/utf16.h).
// Failures are returned.
#pragma once

#include <cstddef>
#include <string>

#include "platform/system_text_files.h"
#include "platform/utf16.h"


// The run's error number for a system error code of an open or create: Windows' own for 2 file
// not found, 3 path not found, 4 too many open files, 5 access denied; the like of each mapped to
// it, a full disk to 101, another code below 256 as itself, else 5.
int error_number_for_system_error(unsigned long system_error);
// The errno that says the same (for the reason a person reads), EIO when none does;
// REASON_OPEN_ELSEWHERE (platform/text_file.h) for a sharing or lock violation.
int errno_for_system_error(unsigned long system_error);


