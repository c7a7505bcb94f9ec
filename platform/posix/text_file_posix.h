// The POSIX realization of the system's text files (platform/system_text_files.h; names in code
// page 866 as UTF-8 paths) and what the other POSIX devices share of it: the run's error numbers
// for errno values, links followed, write_all. Failures are returned, never raised.
#pragma once

#include <cstddef>
#include <string>

#include "platform/system_text_files.h"


// The run's error number for an errno of open or create (path is the UTF-8 name that failed).
int error_number_for(int errno_value, const char* path);

// Follows the symbolic links at the end of path, so that path names the file a write would replace
// (or a name still free, where a dangling link points). 0, or the errno of a name that cannot be
// read (ELOOP after as many links as the kernel follows in one name).
int follow_links(std::string& path);

// Writes all of text to fd; an interrupted write is taken up again unless a termination signal
// was noted. 0, or the errno that stopped it. Async-signal-safe.
int write_all(int fd, const char* text, size_t length);
