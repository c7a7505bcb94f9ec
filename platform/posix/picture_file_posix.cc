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

// The file's bytes on the disk; a file system that cannot sync (EINVAL) keeps them all the same.
int synced(std::FILE* file) { return fsync(fileno(file)) != 0 && errno != EINVAL ? errno : 0; }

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
  return write_and_close(file, write, nullptr);
}

void remove_file(const std::string& path) { unlink(path.c_str()); }
using TemporaryFile = TemporaryName<std::string, remove_file>;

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
  TemporaryFile made{temporary};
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
  if (int error = write_and_close(file, write, [file] { return synced(file); })) return error;
  if (rename(temporary.c_str(), path.c_str()) != 0) return errno;
  // cppcheck-suppress unreadVariable ; read by made's destructor
  made.renamed = true;
  return 0;
}
