// The text files of the operating system: files by name (code page 866 names as UTF-8 paths), the
// standard streams, the run's error numbers for the system's errno values, and write_all, the one
// loop that writes a whole text to a descriptor. Failures are returned, never raised.
#pragma once

#include <cstddef>
#include <string>

#include "platform/text_file.h"

class SystemTextFiles : public TextFiles {
 public:
  SystemTextFiles();
  InputStream& standard_input() override { return standard_input_; }
  int open_input(const char* name, size_t length, FileIdentity& identity) override;
  int create_output(const char* name, size_t length, const FileIdentity& input) override;
  long read(int handle, unsigned char* buffer, size_t size) override;
  long write(int handle, const char* bytes, size_t size, WriteMode mode) override;
  // A message for the standard output is not written when that output is a file the run reads
  // (`spline nodes.dat >> nodes.dat`): it would change the data; standard error says it all.
  void write_message(int stream, const char* text, size_t length) override;
  bool can_read_now(int handle) override;
  int close(int handle) override;
  int failure_errno() const override { return failure_errno_; }
  bool same_file(const std::string& a, const std::string& b) override;
  bool is_standard_stream(const std::string& name, int stream) override;
  bool standard_output_shows_utf8() override;

 private:
  int failed(int errno_value, int error_number);  // keeps errno_value, gives -error_number
  // True when the standard output is a file the run has opened for reading.
  bool standard_output_is_read();
  InputStream standard_input_;
  static constexpr int MAX_READ_FILES = 4;  // the input data file, the points file
  FileIdentity read_files_[MAX_READ_FILES];
  int read_file_count_ = 0;
  int failure_errno_ = 0;
};

// The run's error number for an errno of open or create (path is the UTF-8 name that failed).
int error_number_for(int errno_value, const char* path);

// Follows the symbolic links at the end of path, so that path names the file a write would replace
// (or a name still free, where a dangling link points). 0, or the errno of a name that cannot be
// read (ELOOP after as many links as the kernel follows in one name).
int follow_links(std::string& path);

// Writes all of text to fd; an interrupted write is taken up again unless a termination signal
// was noted. 0, or the errno that stopped it. Async-signal-safe.
int write_all(int fd, const char* text, size_t length);
