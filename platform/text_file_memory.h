// Text files in memory: named files held as bytes, a standard input given as bytes and a standard
// output kept as bytes, for a run driven inside a process (tests, fuzzers, a library user). A
// missing file gives 2 as on a disk; a write past the set capacity fails as a full disk (101).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/text_file.h"

class MemoryTextFiles : public TextFiles {
 public:
  explicit MemoryTextFiles(std::string standard_input_bytes = {});

  // Names as the run passes them to the device.
  void add_file(const std::string& name, std::string bytes);
  // The bytes of a file; nullptr when there is none of that name.
  const std::string* file(const std::string& name) const;
  const std::string& standard_output() const { return standard_output_; }
  const std::string& standard_error() const { return standard_error_; }
  // At most this many bytes written in all (files and standard output); further writes fail.
  void set_capacity(size_t bytes) { capacity_ = bytes; }
  int open_handles() const;

  InputStream& standard_input() override { return standard_input_; }
  int open_input(const char* name, size_t length, FileIdentity& identity) override;
  int create_output(const char* name, size_t length, const FileIdentity& input) override;
  long read(int handle, unsigned char* buffer, size_t size) override;
  long write(int handle, const char* bytes, size_t size, WriteMode mode) override;
  void write_message(int stream, const char* text, size_t length) override {
    (stream == 2 ? standard_error_ : standard_output_).append(text, length);
  }
  bool can_read_now(int) override { return true; }
  int close(int handle) override;
  int failure_errno() const override { return failure_errno_; }
  bool same_file(const std::string& a, const std::string& b) override { return a == b; }
  bool is_standard_stream(const std::string&, int) override { return false; }

 private:
  int failure_errno_ = 0;
  struct File {
    std::string name;
    std::string bytes;
  };
  struct Handle {
    File* file;  // nullptr: a standard stream
    size_t position;
    bool open;
  };
  static constexpr int STANDARD_INPUT = 0;
  static constexpr int STANDARD_OUTPUT = 1;

  File* find(const std::string& name);

  std::deque<File> files_;
  std::vector<Handle> handles_;
  std::string standard_input_bytes_;
  size_t standard_input_position_ = 0;
  std::string standard_output_;
  std::string standard_error_;
  InputStream standard_input_;
  size_t capacity_ = static_cast<size_t>(-1);
  size_t written_ = 0;
};
