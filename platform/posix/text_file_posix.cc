/*
 * Opens, reads, writes and closes text files on POSIX descriptors and turns errno values into the
 * runtime's error numbers. Opening, reading and writing report failure as a negative error number
 * through failed, while cut and close return it positive; the errno itself stays in
 * failure_errno_. An existing output file keeps its old bytes until close: create_output notes its
 * size, write counts what replaced it and cut removes the rest. The identities open_input collects
 * let write_message keep messages out of a file being read. Calls interrupted by a signal let a
 * noted request act before they are tried again, except where waiting or ending the run is not
 * wanted.
 */
#include "platform/posix/text_file_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <cstring>

#include "platform/last_nets.h"
#include "platform/limits.h"
#include "platform/run_end.h"

namespace {
// The closing NUL is counted, so the longest name accepted is 4095 bytes.
constexpr size_t MAX_PATH_BYTES = 4096;
constexpr size_t ATOMIC_PIPE_WRITE = 4096;  // what a pipe that polls writable takes without waiting

// Tells a missing file from a missing folder: for out/run.txt it looks at out. A name without a
// slash lies in the current directory, taken as there. The path must be shorter than
// MAX_PATH_BYTES, as to_path ensures, to fit the copy.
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
    // When this returns, no request ended the run and the open is tried again.
    act_on_noted_requests();
  }
}

// Device and inode together name a file whatever path led to it, so links and different spellings
// compare equal.
FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{true, static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}

// A write that fails is a disk write error, but where access itself is refused.
int write_error_number(int errno_value) {
  if (errno_value == EACCES || errno_value == EPERM || errno_value == EROFS)
    return RUNTIME_ACCESS_DENIED;
  return RUNTIME_DISK_WRITE;
}
}  // namespace

SystemTextFiles::SystemTextFiles() {
  standard_input_.files = this;
  standard_input_.handle = STDIN_FILENO;
}

int error_number_for(int errno_value, const char* path) {
  switch (errno_value) {
    case ENOENT:
      // ENOENT covers both a missing file and a missing folder on the way, so the folder is looked
      // up to choose the number.
      return parent_directory_exists(path) ? RUNTIME_FILE_NOT_FOUND : RUNTIME_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return RUNTIME_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return RUNTIME_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return RUNTIME_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return RUNTIME_DISK_WRITE;
    default:
      // An errno without a number of its own is passed on as it is when it lies in 1 to 255;
      // anything else, 0 included, becomes access denied.
      return errno_value > 0 && errno_value < 256 ? errno_value : RUNTIME_ACCESS_DENIED;
  }
}

// Returns 0 once all bytes are out, else an errno value. A partial write moves the start forward
// and goes on with the rest.
int write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, text, length);
    if (written > 0) {
      text += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    // An interrupted write is retried only while no termination signal has come, so a blocked
    // output cannot hold up the end of the run.
    if (written < 0 && errno == EINTR && termination_signal() == 0) continue;
    // A write of 0 bytes sets no errno; EIO stands in for it, so the loop cannot spin without
    // progress.
    return written < 0 ? errno : EIO;
  }
  return 0;
}

int write_standard(int stream, const char* text, size_t length) {
  return write_all(stream == 2 ? STDERR_FILENO : STDOUT_FILENO, text, length);
}

SystemTextFiles::~SystemTextFiles() = default;

// The negative sign keeps an error apart from a descriptor or a byte count, which are 0 or more.
int SystemTextFiles::failed(int errno_value, int error_number) {
  failure_errno_ = errno_value;
  return -error_number;
}

// A name as the file system takes it: the bytes given, ended by NUL. False when it cannot be
// (too long, or a NUL inside).
static bool to_path(const char* name, size_t length, char (&path)[MAX_PATH_BYTES]) {
  if (length >= MAX_PATH_BYTES || std::memchr(name, '\0', length) != nullptr) return false;
  std::memcpy(path, name, length);
  path[length] = '\0';
  return true;
}

// An empty name means standard input. The identity is filled in only for a regular file; otherwise
// the caller's value stays as it was.
int SystemTextFiles::open_input(const char* name, size_t length, FileIdentity& identity) {
  int fd = STDIN_FILENO;
  if (length > 0) {
    char path[MAX_PATH_BYTES];
    if (!to_path(name, length, path)) return failed(ENAMETOOLONG, RUNTIME_PATH_NOT_FOUND);
    fd = open_waiting(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(errno, error_number_for(errno, path));
  }
  struct stat info;
  if (fstat(fd, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      // Standard input was not opened here, so it is left open.
      if (fd != STDIN_FILENO) ::close(fd);
      return failed(EISDIR, RUNTIME_ACCESS_DENIED);
    }
    // Only a regular file can be the results file too; a terminal or a pipe is not emptied by it.
    if (S_ISREG(info.st_mode)) {
      identity = identity_of(info);
      // Standard input redirected from a file is remembered here as well.
      if (read_file_count_ < MAX_READ_FILES) read_files_[read_file_count_++] = identity;
    }
  }
  return fd;
}

int SystemTextFiles::create_output(const char* name, size_t length, const FileIdentity& input) {
  int fd = STDOUT_FILENO;
  if (length > 0) {
    char path[MAX_PATH_BYTES];
    if (!to_path(name, length, path)) return failed(ENAMETOOLONG, RUNTIME_PATH_NOT_FOUND);
    // Opened without truncation: emptying the input data file would lose the nodes, and a file
    // that held bytes is written over and cut at the end of what was written (cut, close).
    fd = open_waiting(path, O_WRONLY | O_CREAT | O_CLOEXEC);
    if (fd < 0) return failed(errno, error_number_for(errno, path));
  }
  struct stat info;
  if (fstat(fd, &info) == 0) {
    FileIdentity output = identity_of(info);
    // The comparison comes after the open, so it also catches a link to the input or standard
    // output redirected onto it. Nothing has been truncated yet, so the input is still whole.
    if (input.known && output.device == input.device && output.inode == input.inode) {
      if (fd != STDOUT_FILENO) ::close(fd);
      return failed(0, RUNTIME_ACCESS_DENIED);  // the input data file itself: no errno says so
    }
    if (length > 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      // A slot with handle -1 is free. With none left, the old length cannot be tracked, so the
      // file is emptied at once instead.
      Replaced* slot = replaced(-1);
      if (slot != nullptr) {
        *slot = Replaced{fd, static_cast<long long>(info.st_size), 0};
      } else if (ftruncate(fd, 0) != 0) {
        // Kept because the close below may change errno.
        int truncate_errno = errno;
        ::close(fd);
        return failed(truncate_errno, error_number_for(truncate_errno, ""));
      }
    }
  }
  return fd;
}

SystemTextFiles::Replaced* SystemTextFiles::replaced(int handle) {
  for (Replaced& slot : replaced_)
    if (slot.handle == handle) return &slot;
  return nullptr;
}

// Removes what is left of the old contents: a file that held 1000 bytes and got 300 is cut to 300.
// Held then equals written, so a second call does nothing.
int SystemTextFiles::cut(int handle) {
  // The test for a negative handle keeps -1 from matching a free slot.
  Replaced* slot = handle >= 0 ? replaced(handle) : nullptr;
  if (slot == nullptr || slot->written >= slot->held) return 0;
  if (ftruncate(handle, static_cast<off_t>(slot->written)) != 0) {
    failure_errno_ = errno;
    return write_error_number(errno);
  }
  slot->held = slot->written;
  return 0;
}

// Returns the bytes read, 0 at the end of the input, or a negative error number.
long SystemTextFiles::read(int handle, unsigned char* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(handle, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) {
      act_on_noted_requests();
      continue;
    }
    return failed(errno, errno == EISDIR ? RUNTIME_ACCESS_DENIED : RUNTIME_DISK_READ);
  }
}

// A terminal is taken to show UTF-8; a pipe or a file is not.
bool SystemTextFiles::standard_output_shows_utf8() { return isatty(STDOUT_FILENO) == 1; }

// May write less than asked, so the caller has to go on from the count returned. The size must be
// above 0, since a write of 0 bytes counts as a full disk.
long SystemTextFiles::write(int handle, const char* bytes, size_t size, WriteMode mode) {
  for (;;) {
    if (mode == AT_END_NO_WAIT) {
      // A timeout of 0 asks only about this moment; an output that is not ready fails with EAGAIN
      // instead of blocking.
      pollfd ready{handle, POLLOUT, 0};
      if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0)
        return failed(EAGAIN, RUNTIME_DISK_WRITE);
      if (size > ATOMIC_PIPE_WRITE) size = ATOMIC_PIPE_WRITE;
    }
    ssize_t written = ::write(handle, bytes, size);
    if (written > 0) {
      // Only files that held bytes before have a slot; the count is the length that cut later
      // keeps.
      if (Replaced* slot = replaced(handle)) slot->written += written;
      return written;
    }
    if (written < 0 && errno == EINTR) {
      if (mode == DURING_RUN) {
        act_on_noted_requests();
        continue;
      }
      // Outside the run, requests are not acted on here: a noted signal or break gives the write
      // up, and other interruptions retry it.
      if (termination_signal() == 0 && !break_noted()) continue;
      return failed(EINTR, RUNTIME_DISK_WRITE);
    }
    // Taken before act_on_noted_requests, which could change errno.
    int write_errno = written == 0 ? ENOSPC : errno;
    if (mode == DURING_RUN) act_on_noted_requests();  // SIGPIPE: the reader has gone
    return failed(write_errno, write_error_number(write_errno));
  }
}

// True when standard output is a regular file that was also opened for reading, as when the shell
// appends the output to the data file.
bool SystemTextFiles::standard_output_is_read() {
  struct stat info;
  if (read_file_count_ == 0 || fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  FileIdentity output = identity_of(info);
  for (int i = 0; i < read_file_count_; ++i)
    if (read_files_[i].device == output.device && read_files_[i].inode == output.inode) return true;
  return false;
}

void SystemTextFiles::write_message(int stream, const char* text, size_t length) {
  if (stream != 2 && standard_output_is_read()) return;
  write_all(stream == 2 ? STDERR_FILENO : STDOUT_FILENO, text, length);
}

// Any event counts, also a hang-up or an error, because a read then returns at once with the end
// or the failure.
bool SystemTextFiles::can_read_now(int handle) {
  pollfd ready{handle, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}

// Replaces the path by what its last part leads to, one link a round. A name that does not exist
// is a success, so a dangling link gives the name of its missing target.
int follow_links(std::string& path) {
  constexpr int MAX_LINKS_FOLLOWED = 40;  // as many as the kernel follows in one name
  for (int followed = 0;; ++followed) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    if (followed == MAX_LINKS_FOLLOWED) return ELOOP;
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0) return errno;
    // A full buffer may hold a target cut short, since readlink does not say so; it is refused
    // rather than followed to a wrong name.
    if (static_cast<size_t>(length) == sizeof target) return ENAMETOOLONG;
    std::string next(target, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    // A relative target counts from the link's own folder: a/link pointing to ../b becomes a/../b.
    if (!next.empty() && next.front() != '/' && slash != std::string::npos)
      next = path.substr(0, slash + 1) + next;
    path = next;
  }
}

namespace {
// The folder of a name made absolute and free of links, with the last part as the links lead:
// where a file of that name is or would be. Empty when the folder does not exist or the links
// cannot be followed.
std::string place_of(std::string name) {
  if (follow_links(name) != 0) return {};
  size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved) == nullptr) return {};
  // A folder of / gives two slashes in front, which does no harm as both names compared are built
  // the same way.
  return std::string(resolved) + "/" + last;
}
}  // namespace

// An empty name stands for standard input. Only regular files count, so input and output on the
// same terminal are not a clash.
bool SystemTextFiles::is_standard_stream(const std::string& name, int stream) {
  struct stat named, standard;
  int found = name.empty() ? fstat(STDIN_FILENO, &named) : stat(name.c_str(), &named);
  return found == 0 && fstat(stream, &standard) == 0 &&
         S_ISREG(standard.st_mode) && named.st_dev == standard.st_dev &&
         named.st_ino == standard.st_ino;
}

// Works before the files exist: two existing ones are compared by device and inode, one alone
// cannot be the other, and two missing ones are compared by place, so new.txt and ./new.txt are
// the same.
bool SystemTextFiles::same_file(const std::string& a, const std::string& b) {
  struct stat first, second;
  bool a_exists = stat(a.c_str(), &first) == 0;
  bool b_exists = stat(b.c_str(), &second) == 0;
  if (a_exists && b_exists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  if (a_exists || b_exists) return false;
  std::string place = place_of(a);
  // An empty place means unknown, and two unknown places must not pass as equal.
  return !place.empty() && place == place_of(b);
}

int SystemTextFiles::close(int handle) {
  // The standard streams stay open for later messages.
  if (handle <= STDERR_FILENO) return 0;
  // The cut needs the descriptor still open. The slot is freed before the close, so a later file
  // given the same number does not inherit its counts.
  int cut_error = cut(handle);
  if (Replaced* slot = replaced(handle)) *slot = Replaced{};
  // A failed cut is reported only when the close succeeds; otherwise the close's own error
  // replaces it.
  if (::close(handle) == 0) return cut_error;
  failure_errno_ = errno;
  return errno == ENOSPC || errno == EDQUOT ? RUNTIME_DISK_WRITE : RUNTIME_ACCESS_DENIED;
}
