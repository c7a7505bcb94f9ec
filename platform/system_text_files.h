// The text files of the system the program runs on: files by name, the standard streams, the
// run's error numbers for the system's own; realized once for each system (platform/posix/,
// platform/windows/). Failures are returned as error numbers, never raised.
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
  // A message for the standard output is not written when that output is a file the run reads
  // (`natspline nodes.dat >> nodes.dat`): it would change the data; standard error says it all.
  void write_message(int stream, const char* text, size_t length) override;
  bool can_read_now(int handle) override;
#ifndef _WIN32
  // POSIX: a regular file that held bytes is written over, not emptied when it is created (ext4
  // writes an emptied file back to the disk as it is closed, which costs more than the rest of a
  // command-line run), and cut at the bytes written by cut() and close().
  int cut(int handle) override;
#endif
  int close(int handle) override;
  int failure_errno() const override { return failure_errno_; }
  // POSIX: the same device and inode, names not there yet by their folder's. Windows: the same
  // volume and file index, names not there yet by their full path, letters compared without case.
  bool same_file(const std::string& a, const std::string& b) override;
  bool is_standard_stream(const std::string& name, int stream) override;
  // POSIX: a standard output that is a terminal shows the dialogue's report as UTF-8. Windows
  // shows a console's report through UTF-16 (set_report_cp866) and says false.
  bool standard_output_shows_utf8() override;
  // The report's encoding for a standard output that is a console (Windows: code page 866 with
  // --cp866, else UTF-8 as UTF-16 text); a pipe or a file gets the bytes as they are. The POSIX
  // terminal takes the bytes as they are.
  void set_report_cp866(bool cp866) { report_cp866_ = cp866; }

 private:
  // True when the standard output is a file the run has opened for reading.
  bool standard_output_is_read();
  InputStream standard_input_;
  static constexpr int MAX_READ_FILES = 4;  // the input data file, the points file
  FileIdentity read_files_[MAX_READ_FILES];
  int read_file_count_ = 0;
  int failure_errno_ = 0;
  bool report_cp866_ = false;
#ifdef _WIN32
  int failed(unsigned long system_error, int error_number);  // keeps the errno, gives -error_number
  void* system_handle(int handle) const;  // the HANDLE, or null
  int keep(void* system_handle);          // a slot for it, or -1
  static constexpr int FIRST_FILE = 3;    // handles 0, 1, 2 are the standard streams
  static constexpr int MAX_FILES = 16;    // open at once: the input, the results, the points file
  void* open_[MAX_FILES] = {};
  std::string console_carry_[2];  // of standard output and error: a UTF-8 sequence begun
#else
  int failed(int errno_value, int error_number);  // keeps errno_value, gives -error_number
  // A regular file written over: how many bytes it held, how many the run has written to it.
  struct Replaced {
    int handle = -1;
    long long held = 0;
    long long written = 0;
  };
  Replaced* replaced(int handle);
  static constexpr int MAX_REPLACED = 4;  // the results file; the rest are emptied as created
  Replaced replaced_[MAX_REPLACED];
#endif
};

// Writes all of text to the standard output (1) or the standard error (2): 0, or the errno that
// stopped it. On POSIX async-signal-safe.
int write_standard(int stream, const char* text, size_t length);
