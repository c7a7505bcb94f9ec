#include "platform/windows/text_file_windows.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/last_nets.h"
#include "platform/limits.h"
#include "platform/run_end.h"

namespace {
constexpr DWORD MAX_TRANSFER = 1u << 20;  // bytes of one ReadFile or WriteFile
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE standard_handle(int stream) {
  return GetStdHandle(stream == 0 ? STD_INPUT_HANDLE
                      : stream == 1 ? STD_OUTPUT_HANDLE
                                    : STD_ERROR_HANDLE);
}

// The volume of a file whose file index is known but not its volume: it matches any volume.
constexpr unsigned long long UNKNOWN_VOLUME = ~0ull;

// GetFileInformationByHandleEx's FileIdInfo (Windows 8 and later), named here for a build whose
// headers are Windows 7's; on Windows 7 the call fails and the identity stays unknown.
constexpr auto FILE_ID_INFO_CLASS = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct FileIdInformation {
  ULONGLONG volume_serial;
  unsigned char file_id[16];
};

// The identity of an open file: its volume's serial number and its file index. A standard stream
// that wine made of a POSIX file has no volume (GetFileInformationByHandle fails with
// ERROR_INVALID_HANDLE) but FileIdInfo's file index, with volume 0: the volume is unknown then.
FileIdentity identity_of_open(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info))
    return FileIdentity{true, info.dwVolumeSerialNumber,
                        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
  FileIdInformation id;
  if (!GetFileInformationByHandleEx(handle, FILE_ID_INFO_CLASS, &id, sizeof id)) return {};
  unsigned long long index = 0;
  std::memcpy(&index, id.file_id, sizeof index);  // the low half: the file index of NTFS
  return FileIdentity{true, id.volume_serial != 0 ? id.volume_serial : UNKNOWN_VOLUME, index};
}

// Only a file on a disk can be the results file too; a console or a pipe is not emptied by it.
FileIdentity identity_of(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
    return {};
  return identity_of_open(handle);
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// UTF-16 text to a console, whole: 0, or the system's error code. A write the control handler
// cancelled goes on unless a request was noted.
DWORD write_console(HANDLE handle, const std::wstring& text) {
  constexpr size_t CHUNK = 4096;
  size_t at = 0;
  while (at < text.size()) {
    DWORD chunk = static_cast<DWORD>(text.size() - at > CHUNK ? CHUNK : text.size() - at);
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data() + at, chunk, &written, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_OPERATION_ABORTED && termination_signal() == 0 && !break_noted()) continue;
      return error;
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    at += written;
  }
  return 0;
}

// The same file index on the same volume, or on a volume unknown for one of them (a standard
// stream under wine): a file of another volume with the same index is then refused too, never
// emptied in its stead.
bool same_identity(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.inode == b.inode &&
         (a.device == b.device || a.device == UNKNOWN_VOLUME || b.device == UNKNOWN_VOLUME);
}

// The identity of a named file that exists (unknown when it does not or cannot be opened).
FileIdentity identity_of_name(const std::string& name) {
  std::wstring wide;
  if (!utf16_name(name, wide)) return {};
  HANDLE handle = CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  FileIdentity identity = identity_of_open(handle);
  CloseHandle(handle);
  return identity;
}

bool exists(const std::string& name) {
  std::wstring wide;
  return utf16_name(name, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring full_path(const std::string& name) {
  std::wstring wide;
  if (!utf16_name(name, wide)) return {};
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

// A write that fails is a disk write error, but where access itself is refused.
int write_error_number(DWORD system_error) {
  return system_error == ERROR_ACCESS_DENIED || system_error == ERROR_WRITE_PROTECT
             ? RUNTIME_ACCESS_DENIED
             : RUNTIME_DISK_WRITE;
}
}  // namespace

int error_number_for_system_error(unsigned long system_error) {
  switch (system_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
      return static_cast<int>(system_error);  // the system's numbers are the run's
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return RUNTIME_PATH_NOT_FOUND;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
      return RUNTIME_ACCESS_DENIED;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return RUNTIME_DISK_WRITE;
    default:
      return system_error > 0 && system_error < 256 ? static_cast<int>(system_error)
                                                    : RUNTIME_ACCESS_DENIED;
  }
}

int errno_for_system_error(unsigned long system_error) {
  switch (system_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return REASON_OPEN_ELSEWHERE;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_OPERATION_ABORTED:
      return EINTR;
    default:
      return EIO;
  }
}

int write_standard(int stream, const char* text, size_t length) {
  HANDLE handle = standard_handle(stream);
  if (is_console(handle)) {
    std::string carry;
    DWORD error = write_console(handle, console_text(text, length, false, carry));
    return error == 0 ? 0 : errno_for_system_error(error);
  }
  while (length > 0) {
    DWORD chunk = length > MAX_TRANSFER ? MAX_TRANSFER : static_cast<DWORD>(length);
    DWORD written = 0;
    if (!WriteFile(handle, text, chunk, &written, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_OPERATION_ABORTED && termination_signal() == 0) continue;
      return errno_for_system_error(error);
    }
    if (written == 0) return EIO;
    text += written;
    length -= written;
  }
  return 0;
}

SystemTextFiles::SystemTextFiles() {
  standard_input_.files = this;
  standard_input_.handle = 0;
}

SystemTextFiles::~SystemTextFiles() {
  for (void*& handle : open_)
    if (handle != nullptr) CloseHandle(handle);
}

int SystemTextFiles::failed(unsigned long system_error, int error_number) {
  failure_errno_ = system_error == 0 ? 0 : errno_for_system_error(system_error);
  return -error_number;
}

void* SystemTextFiles::system_handle(int handle) const {
  if (handle >= 0 && handle < FIRST_FILE) return standard_handle(handle);
  if (handle < FIRST_FILE || handle >= FIRST_FILE + MAX_FILES) return nullptr;
  return open_[handle - FIRST_FILE];
}

int SystemTextFiles::keep(void* handle) {
  for (int slot = 0; slot < MAX_FILES; ++slot)
    if (open_[slot] == nullptr) {
      open_[slot] = handle;
      return FIRST_FILE + slot;
    }
  return -1;
}

int SystemTextFiles::open_input(const char* name, size_t length, FileIdentity& identity) {
  HANDLE handle = standard_handle(0);
  int kept = 0;
  if (length > 0) {
    std::wstring wide;
    if (!utf16_name(std::string(name, length), wide))
      return failed(ERROR_INVALID_NAME, RUNTIME_PATH_NOT_FOUND);
    // Shared for writing too: the results file named like it is then told apart by identity (5)
    // rather than refused by the system as a sharing violation.
    handle = CreateFileW(wide.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      return failed(error, error_number_for_system_error(error));
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      CloseHandle(handle);
      return failed(ERROR_ACCESS_DENIED, RUNTIME_ACCESS_DENIED);
    }
    kept = keep(handle);
    if (kept < 0) {
      CloseHandle(handle);
      return failed(ERROR_TOO_MANY_OPEN_FILES, RUNTIME_TOO_MANY_OPEN_FILES);
    }
  }
  FileIdentity found = identity_of(handle);
  if (found.known) {
    identity = found;
    if (read_file_count_ < MAX_READ_FILES) read_files_[read_file_count_++] = found;
  }
  return kept;
}

int SystemTextFiles::create_output(const char* name, size_t length, const FileIdentity& input) {
  HANDLE handle = standard_handle(1);
  int kept = 1;
  if (length > 0) {
    std::wstring wide;
    if (!utf16_name(std::string(name, length), wide))
      return failed(ERROR_INVALID_NAME, RUNTIME_PATH_NOT_FOUND);
    // Opened without truncation first: emptying the input data file would lose the nodes.
    handle = CreateFileW(wide.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      return failed(error, error_number_for_system_error(error));
    }
  }
  FileIdentity output = identity_of(handle);
  if (same_identity(output, input)) {
    if (length > 0) CloseHandle(handle);
    return failed(0, RUNTIME_ACCESS_DENIED);  // the input data file itself: no system error says so
  }
  if (length > 0) {
    if (output.known && !SetEndOfFile(handle)) {
      DWORD error = GetLastError();
      CloseHandle(handle);
      return failed(error, error_number_for_system_error(error));
    }
    kept = keep(handle);
    if (kept < 0) {
      CloseHandle(handle);
      return failed(ERROR_TOO_MANY_OPEN_FILES, RUNTIME_TOO_MANY_OPEN_FILES);
    }
  }
  return kept;
}

long SystemTextFiles::read(int handle, unsigned char* buffer, size_t size) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return failed(ERROR_INVALID_HANDLE, RUNTIME_DISK_READ);
  DWORD chunk = size > MAX_TRANSFER ? MAX_TRANSFER : static_cast<DWORD>(size);
  for (;;) {
    DWORD got = 0;
    if (ReadFile(system, buffer, chunk, &got, nullptr)) return static_cast<long>(got);
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer is done
    if (error == ERROR_OPERATION_ABORTED) {  // cancelled by the console's control handler
      act_on_noted_requests();
      continue;
    }
    return failed(error, error == ERROR_ACCESS_DENIED ? RUNTIME_ACCESS_DENIED : RUNTIME_DISK_READ);
  }
}

long SystemTextFiles::write(int handle, const char* bytes, size_t size, WriteMode mode) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return failed(ERROR_INVALID_HANDLE, RUNTIME_DISK_WRITE);
  if ((handle == 1 || handle == 2) && is_console(system)) {
    std::wstring text =
        console_text(bytes, size, handle == 1 && report_cp866_, console_carry_[handle - 1]);
    DWORD error = write_console(system, text);
    if (error == ERROR_OPERATION_ABORTED && mode == DURING_RUN) act_on_noted_requests();
    if (error != 0) return failed(error, write_error_number(error));
    return static_cast<long>(size);
  }
  DWORD chunk = size > MAX_TRANSFER ? MAX_TRANSFER : static_cast<DWORD>(size);
  for (;;) {
    DWORD written = 0;
    if (WriteFile(system, bytes, chunk, &written, nullptr) && written > 0)
      return static_cast<long>(written);
    DWORD error = written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
    if (error == ERROR_OPERATION_ABORTED) {
      if (mode == DURING_RUN) {
        act_on_noted_requests();
        continue;
      }
      if (termination_signal() == 0 && !break_noted()) continue;
    }
    return failed(error, write_error_number(error));
  }
}

bool SystemTextFiles::standard_output_is_read() {
  FileIdentity output = identity_of(standard_handle(1));
  for (int i = 0; i < read_file_count_; ++i)
    if (same_identity(read_files_[i], output)) return true;
  return false;
}

void SystemTextFiles::write_message(int stream, const char* text, size_t length) {
  if (stream != 2 && standard_output_is_read()) return;
  write_standard(stream == 2 ? 2 : 1, text, length);
}

bool SystemTextFiles::can_read_now(int handle) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return true;  // the read fails at once
  if (GetFileType(system) != FILE_TYPE_PIPE) return true;
  DWORD available = 0;
  if (!PeekNamedPipe(system, nullptr, 0, nullptr, &available, nullptr)) return true;  // ended
  return available > 0;
}

bool SystemTextFiles::standard_output_shows_utf8() { return false; }

bool SystemTextFiles::is_standard_stream(const std::string& name, int stream) {
  FileIdentity named = name.empty() ? identity_of(standard_handle(0)) : identity_of_name(name);
  return same_identity(named, identity_of(standard_handle(stream)));
}

bool SystemTextFiles::same_file(const std::string& a, const std::string& b) {
  bool a_exists = exists(a);
  bool b_exists = exists(b);
  if (a_exists && b_exists) return same_identity(identity_of_name(a), identity_of_name(b));
  if (a_exists || b_exists) return false;
  std::wstring first = full_path(a);
  std::wstring second = full_path(b);
  return !first.empty() && first.size() == second.size() &&
         CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

int SystemTextFiles::close(int handle) {
  if (handle < FIRST_FILE || handle >= FIRST_FILE + MAX_FILES) return 0;
  HANDLE system = open_[handle - FIRST_FILE];
  open_[handle - FIRST_FILE] = nullptr;
  if (system == nullptr || CloseHandle(system)) return 0;
  DWORD error = GetLastError();
  failure_errno_ = errno_for_system_error(error);
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? RUNTIME_DISK_WRITE
                                                                     : RUNTIME_ACCESS_DENIED;
}
