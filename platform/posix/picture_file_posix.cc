#include "platform/picture_file.h"

#include "platform/posix/text_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
constexpr size_t MAX_NAME_BYTES = 255;  // of one name in a folder
constexpr const char TEMPORARY_SUFFIX[] = ".XXXXXX";

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Hands the stream to the writer, then flushes it, syncs it (when asked) and closes it, each
// with its check: 0, or the errno of the first step that failed. The stream is closed in any
// case, also when the writer throws.
int write_and_close(std::FILE* file, const std::function<bool(std::FILE*)>& write, bool sync) {
  int error = 0;
  errno = 0;
  try {
    if (!write(file)) error = errno != 0 ? errno : EIO;
  } catch (...) {
    std::fclose(file);
    throw;
  }
  // A failed write that the writer did not see stays in the stream's error flag.
  if (error == 0 && (std::fflush(file) != 0 || std::ferror(file))) error = errno != 0 ? errno : EIO;
  // A file system that cannot sync (EINVAL) keeps the bytes all the same.
  if (error == 0 && sync && fsync(fileno(file)) != 0 && errno != EINVAL) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

// A device or a FIFO: there is no file to put in its place, so the picture goes into it.
int write_in_place(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int flags = fcntl(fd, F_GETFL);
  std::FILE* file = nullptr;
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
      (file = fdopen(fd, "wb")) == nullptr) {
    int error = errno;
    ::close(fd);
    return error;
  }
  return write_and_close(file, write, false);
}

// Removes the new file unless it was put in place.
struct TemporaryName {
  std::string path;
  bool renamed = false;
  ~TemporaryName() {
    if (!renamed) unlink(path.c_str());
  }
};

mode_t creation_mask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}
}  // namespace

int write_picture_file(const std::string& given_path,
                       const std::function<bool(std::FILE*)>& write) {
  if (given_path.empty()) return ENOENT;
  std::string path = given_path;
  if (int error = follow_links(path)) return error;
  std::string name = name_of(path);
  if (name.empty()) return EISDIR;  // "folder/"
  struct stat info;
  bool replacing = stat(path.c_str(), &info) == 0;
  if (replacing) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return write_in_place(path, write);
  } else if (errno != ENOENT) {
    return errno;
  }

  std::string folder = folder_of(path);
  std::string temporary = (folder == "/" ? "" : folder) + "/." +
                          name.substr(0, MAX_NAME_BYTES - 1 - (sizeof TEMPORARY_SUFFIX - 1)) +
                          TEMPORARY_SUFFIX;
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  TemporaryName made{temporary};
  std::FILE* file = nullptr;
  // The new file takes the owner and group of the file it replaces: root always (a failure fails
  // the write); another user where they are theirs to give, else the file stays the user's own.
  // Then the mode, after the owner (a change of owner may clear the set-ID bits).
  bool owner_refused = replacing && fchown(fd, info.st_uid, info.st_gid) != 0 && geteuid() == 0;
  mode_t mode = replacing ? info.st_mode & 07777 : 0666 & ~creation_mask();
  if (owner_refused || fchmod(fd, mode) != 0 || (file = fdopen(fd, "wb")) == nullptr) {
    int error = errno;
    ::close(fd);
    return error;
  }
  if (int error = write_and_close(file, write, true)) return error;
  if (rename(temporary.c_str(), path.c_str()) != 0) return errno;
  // cppcheck-suppress unreadVariable ; read by made's destructor
  made.renamed = true;
  return 0;
}
