// Picture files written whole or not at all.
// Nothing raises: a failed write returns its errno and leaves the file at its path as it was.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/text_file.h"

// Writes a picture file through `write`, which gets the open stream and returns false when it
// could not write the whole picture. The picture goes to a new file ".NAME.XXXXXX" in the folder
// of path; once written, flushed, synced and closed, it is renamed onto path. It has the mode of
// the file it replaces, and its owner and group (for root; another user's picture keeps the
// user's own where they cannot be given, and root's failure to give them fails the write); a
// new name gets mode 0666 less the umask. Hard links to a replaced file keep its old bytes.
// A symbolic link at path is followed: its target is the file replaced.
// An existing path that is neither a regular file nor a folder (a device, a FIFO) is written in
// place, as it stands; a FIFO without a reader is ENXIO at once rather than a wait.
// The result is 0, or the errno that stopped the write (EIO when `write` failed without one;
// EISDIR for a folder; on Windows REASON_READ_ONLY for a read-only file, which is not replaced,
// and REASON_OPEN_ELSEWHERE where another program holds the file, text_file.h). On failure the
// new file is removed and a file at path keeps its bytes; an exception of `write` passes
// through, the new file removed.
int write_picture_file(const std::string& path, const std::function<bool(std::FILE*)>& write);

// What each system's picture files share.
// Hands the stream to the writer, then flushes it, makes it durable through `durable` (when
// given: 0, or the errno that says why not) and closes it, each with its check: 0, or the errno
// of the first step that failed. The stream is closed in any case, also when the writer throws.
int write_and_close(std::FILE* file, const std::function<bool(std::FILE*)>& write,
                    const std::function<int()>& durable);

// A new file's name, removed when it goes unless it was put in place (Name: the system's form of
// a path; remove: the system's removal of it, called with a name that is not empty).
template <typename Name, void (*remove)(const Name&)>
struct TemporaryName {
  Name path;
  bool renamed = false;
  ~TemporaryName() {
    if (!renamed && !path.empty()) remove(path);
  }
};
