/*
 * Does text file input and output on POSIX descriptors and turns errno values into the run's error
 * numbers. A handle is the descriptor itself, and a name of length zero selects standard input or
 * output. Opening, reading and writing give a failure as a negated error number, while close gives
 * a positive one and write_all a plain errno. The identity that open_input fills in is what
 * create_output compares before it empties a file, so the input has to be opened first.
 */
#include "platform/text_file_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp866.h"
#include "platform/last_nets.h"
#include "platform/limits.h"
#include "platform/run_end.h"

namespace {
constexpr size_t MAX_PATH_BYTES = 4096;
constexpr size_t ATOMIC_PIPE_WRITE = 4096;  // what a pipe that polls writable takes without waiting

// Splits ENOENT into a missing file and a missing directory: for "out/a.dat" it looks at "out". A
// path without a slash, the empty one included, counts as having its parent.
bool parent_directory_exists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;
  char parent[MAX_PATH_BYTES];
  size_t length = static_cast<size_t>(slash - path);
  if (length == 0) return true;  // the root
  std::memcpy(parent, path, length);
  parent[length] = '\0';
  struct stat info;
  return stat(parent, &info) == 0 && S_ISDIR(info.st_mode);
}

// An open that waits (a FIFO without its other end) ends the run on a noted request.
int open_waiting(const char* path, int flags) {
  for (;;) {
    int fd = ::open(path, flags, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
    // Without this call a request noted during the wait would go unanswered while the loop opens
    // and waits again.
    act_on_noted_requests();
  }
}

// Device and inode together name the file itself, so two spellings or links of one file compare
// equal.
FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{true, static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}

int write_error_number(int errno_value) {
  if (errno_value == ENOSPC || errno_value == EDQUOT || errno_value == EFBIG) return ERROR_DISK_WRITE;
  return error_number_for(errno_value, "");
}
}  // namespace

SystemTextFiles::SystemTextFiles() {
  standard_input_.files = this;
  standard_input_.handle = STDIN_FILENO;
}

int error_number_for(int errno_value, const char* path) {
  switch (errno_value) {
    case ENOENT:
      return parent_directory_exists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_WRITE;
    default:
      return errno_value > 0 && errno_value < 256 ? errno_value : ERROR_ACCESS_DENIED;
  }
}

int write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, text, length);
    if (written > 0) {
      text += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    // EINTR is retried only while no termination signal is noted, so such a signal can end a write
    // that blocks.
    if (written < 0 && errno == EINTR && termination_signal() == 0) continue;
    // A write that takes nothing sets no errno, hence EIO in its place.
    return written < 0 ? errno : EIO;
  }
  return 0;
}

int SystemTextFiles::open_input(const char* name, size_t length, FileIdentity& identity) {
  int fd = STDIN_FILENO;
  if (length > 0) {
    char path[MAX_PATH_BYTES];
    cp866_text_to_utf8(name, length, path, sizeof path);
    fd = open_waiting(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -error_number_for(errno, path);
  }
  struct stat info;
  if (fstat(fd, &info) == 0) {
    // Opening a directory for reading succeeds on POSIX, so it is refused here and not at the
    // first read.
    if (S_ISDIR(info.st_mode)) {
      if (fd != STDIN_FILENO) ::close(fd);
      return -ERROR_ACCESS_DENIED;
    }
    // Only a regular file can be the results file too; a terminal or a pipe is not emptied by it.
    if (S_ISREG(info.st_mode)) identity = identity_of(info);
  }
  return fd;
}

int SystemTextFiles::create_output(const char* name, size_t length, const FileIdentity& input) {
  int fd = STDOUT_FILENO;
  if (length > 0) {
    char path[MAX_PATH_BYTES];
    cp866_text_to_utf8(name, length, path, sizeof path);
    // Opened without truncation first: emptying the input data file would lose the nodes.
    fd = open_waiting(path, O_WRONLY | O_CREAT | O_CLOEXEC);
    if (fd < 0) return -error_number_for(errno, path);
  }
  struct stat info;
  if (fstat(fd, &info) == 0) {
    // Standard output is compared too, which catches a shell redirection onto the input data file.
    FileIdentity output = identity_of(info);
    if (input.known && output.device == input.device && output.inode == input.inode) {
      if (fd != STDOUT_FILENO) ::close(fd);
      return -ERROR_ACCESS_DENIED;
    }
    // Redirected standard output keeps what it holds, and pipes and devices have no length to cut.
    if (length > 0 && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) {
      // The number is taken before close, which may change errno.
      int error = error_number_for(errno, "");
      ::close(fd);
      return -error;
    }
  }
  return fd;
}

long SystemTextFiles::read(int handle, unsigned char* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(handle, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) {
      act_on_noted_requests();
      continue;
    }
    return errno == EISDIR ? -ERROR_ACCESS_DENIED : -ERROR_DISK_READ;
  }
}

// May take fewer bytes than asked; the caller has to go on from the count returned.
long SystemTextFiles::write(int handle, const char* bytes, size_t size, WriteMode mode) {
  for (;;) {
    if (mode == AT_END_NO_WAIT) {
      pollfd ready{handle, POLLOUT, 0};
      // The zero timeout makes a full pipe fail at once instead of holding up the end of the run.
      if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return -ERROR_DISK_WRITE;
      if (size > ATOMIC_PIPE_WRITE) size = ATOMIC_PIPE_WRITE;
    }
    ssize_t written = ::write(handle, bytes, size);
    if (written > 0) return written;
    if (written < 0 && errno == EINTR) {
      if (mode == DURING_RUN) {
        act_on_noted_requests();
        continue;
      }
      // Outside DURING_RUN a noted request is not acted on but makes the write give up; other
      // interruptions try again, polling anew under AT_END_NO_WAIT.
      if (termination_signal() == 0 && !break_noted()) continue;
      return -ERROR_DISK_WRITE;
    }
    if (mode == DURING_RUN) act_on_noted_requests();  // SIGPIPE: the reader has gone
    return written == 0 ? -ERROR_DISK_WRITE : -write_error_number(errno);
  }
}

void SystemTextFiles::write_message(int stream, const char* text, size_t length) {
  write_all(stream == 2 ? STDERR_FILENO : STDOUT_FILENO, text, length);
}

bool SystemTextFiles::can_read_now(int handle) {
  pollfd ready{handle, POLLIN, 0};
  // Hang-up and error events count as well, since a read would then return without waiting.
  return poll(&ready, 1, 0) > 0;
}

int SystemTextFiles::close(int handle) {
  if (handle <= STDERR_FILENO) return 0;
  if (::close(handle) == 0) return 0;
  // Some file systems report a full disk or quota only at close, so this result matters even after
  // good writes.
  return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_WRITE : ERROR_ACCESS_DENIED;
}
