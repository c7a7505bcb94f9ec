// The text files of Windows: files by name (UTF-8 names, UTF-16 at the system), in binary mode, the
// standard streams (a console's as UTF-16 text), the run's error numbers for the system's error
// codes, and write_all for them. Failures are returned, never raised.
#pragma once

#include <cstddef>
#include <string>

#include "platform/text_file.h"

class SystemTextFiles : public TextFiles {
 public:
  SystemTextFiles();
  ~SystemTextFiles() override;
  InputStream& standard_input() override { return standard_input_; }
  int open_input(const char* name, size_t length, FileIdentity& identity) override;
  int create_output(const char* name, size_t length, const FileIdentity& input) override;
  long read(int handle, unsigned char* buffer, size_t size) override;
  long write(int handle, const char* bytes, size_t size, WriteMode mode) override;
  // As on POSIX: a message for a standard output that is a file the run reads is left out.
  void write_message(int stream, const char* text, size_t length) override;
  bool can_read_now(int handle) override;
  int close(int handle) override;
  int failure_errno() const override { return failure_errno_; }
  // Names that exist: the same volume and file index. Names not there yet: the same full path,
  // letters compared without case, as the file system compares them.
  bool same_file(const std::string& a, const std::string& b) override;
  bool is_standard_stream(const std::string& name, int stream) override;
  // The report's encoding, for a standard output that is a console: code page 866 (--cp866),
  // else UTF-8. A pipe or a file gets the bytes as they are.
  void set_report_cp866(bool cp866) { report_cp866_ = cp866; }

 private:
  int failed(unsigned long system_error, int error_number);  // keeps the errno, gives -error_number
  void* system_handle(int handle) const;                       // the HANDLE, or null
  int keep(void* system_handle);                                // a slot for it, or -1
  bool standard_output_is_read();
  InputStream standard_input_;
  static constexpr int FIRST_FILE = 3;  // handles 0, 1, 2 are the standard streams
  static constexpr int MAX_FILES = 16;  // open at once: the input, the results, the points file
  void* open_[MAX_FILES] = {};
  static constexpr int MAX_READ_FILES = 4;
  FileIdentity read_files_[MAX_READ_FILES];
  int read_file_count_ = 0;
  int failure_errno_ = 0;
  bool report_cp866_ = false;
  std::string console_carry_[2];  // of standard output and error: a UTF-8 sequence begun
};

// Bytes for a console as the UTF-16 it shows: code page 866 (line ends as they are), or UTF-8,
// whose sequence begun at the end waits in carry for the next bytes (and what carry held comes
// first); bytes that are no UTF-8 show as U+FFFD.
std::wstring console_text(const char* bytes, size_t length, bool cp866, std::string& carry);

// The run's error number for a system error code of an open or create: Windows' own for 2 file
// not found, 3 path not found, 4 too many open files, 5 access denied; the like of each mapped to
// it, a full disk to 101, another code below 256 as itself, else 5.
int error_number_for_system_error(unsigned long system_error);
// The errno that says the same (for the reason a person reads), EIO when none does;
// REASON_OPEN_ELSEWHERE (platform/text_file.h) for a sharing or lock violation.
int errno_for_system_error(unsigned long system_error);

// A UTF-8 name as UTF-16 for the system; false when the bytes are no UTF-8 (or hold a NUL).
bool utf16_name(const std::string& name, std::wstring& wide);
// UTF-16 text as UTF-8 (unpaired surrogates as U+FFFD).
std::string utf8_text(const wchar_t* text, size_t length);

// Writes all of text to the standard output (1) or error (2). 0, or the errno that stopped it.
int write_all(int stream, const char* text, size_t length);
