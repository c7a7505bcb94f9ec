// Picture files on Windows: the picture goes to a new file ".NAME.<process>-<try>" in the folder
// of path, and once written, flushed to the disk and closed it replaces the file at path
// (MoveFileExW). A folder at path is EISDIR, a read-only file REASON_READ_ONLY (Windows refuses
// to replace one; wine would replace it, the attribute lost); the new file is removed on every
// failure.
#include "platform/picture_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/windows/text_file_windows.h"

namespace {
constexpr int MAX_TRIES = 100;  // names of new files tried before giving up

size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

int error_of_last_failure() { return errno_for_system_error(GetLastError()); }

void remove_file(const std::wstring& path) { DeleteFileW(path.c_str()); }
using TemporaryFile = TemporaryName<std::wstring, remove_file>;
}  // namespace

int write_picture_file(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  if (path.empty()) return ENOENT;
  size_t separator = last_separator(path);
  std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  if (name.empty()) return EISDIR;  // "folder/"
  std::wstring wide;
  if (!utf16_name(path, wide)) return EINVAL;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return EISDIR;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return REASON_READ_ONLY;
  std::string folder = separator == std::string::npos ? "" : path.substr(0, separator + 1);

  TemporaryFile made;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < MAX_TRIES && handle == INVALID_HANDLE_VALUE; ++attempt) {
    std::string temporary = folder + "." + name + "." + std::to_string(GetCurrentProcessId()) +
                            "-" + std::to_string(attempt);
    if (!utf16_name(temporary, made.path)) return EINVAL;
    handle = CreateFileW(made.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      int error = error_of_last_failure();
      made.path.clear();
      return error;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    made.path.clear();
    return EEXIST;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (file == nullptr) {
    if (fd >= 0) _close(fd);
    else CloseHandle(handle);
    return EIO;
  }
  int error = write_and_close(file, write, [handle] {
    return FlushFileBuffers(handle) ? 0 : error_of_last_failure();
  });
  if (error != 0) return error;
  if (!MoveFileExW(made.path.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return error_of_last_failure();
  }
  // cppcheck-suppress unreadVariable ; read by made's destructor
  made.renamed = true;
  return 0;
}
