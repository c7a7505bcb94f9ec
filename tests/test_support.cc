/*
 * Gives the unit tests real temporary files, a scripted console and checks of the run-time error
 * line. TempInput and TempResults each make a path, open it through the one shared
 * SystemTextFiles, and close and delete the file when they go out of scope.
 */
#include "tests/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

SystemTextFiles& test_files() {
  static SystemTextFiles files;
  return files;
}

// mkstemp replaces the X's in place, so it needs a writable, NUL-terminated copy. It also creates
// the file, which reserves the name; deleting it is left to the caller.
std::string make_temp_path() {
  std::string pattern = testing::TempDir() + "spline_test_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return std::string(name.data());
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_bytes(const std::string& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void remove_file(const std::string& path) { unlink(path.c_str()); }

TempInput::TempInput(const std::string& bytes) : path(make_temp_path()) {
  write_bytes(path, bytes);
  input_open(file, test_files(), path.data(), path.size());
  if (file.error != 0) throw std::runtime_error("cannot open " + path);
}

TempInput::~TempInput() {
  if (file.stream != nullptr) input_close(file);
  unlink(path.c_str());
}

// The output is created against an input that was never opened, since these tests have no data
// file beside it.
TempResults::TempResults() : path(make_temp_path()) {
  InputFile none;
  output_create(file, test_files(), path.data(), path.size(), none);
  if (file.error != 0) throw std::runtime_error("cannot create " + path);
}

TempResults::~TempResults() {
  if (!closed) output_close(file);
  unlink(path.c_str());
}

// Closes before reading back. The closed flag lets a second call only reread the file and keeps
// the destructor from closing it again.
std::string TempResults::finish() {
  if (!closed) output_close(file);
  closed = true;
  return read_bytes(path);
}

std::string runtime_error_line(const RunEnd& end) {
  char line[64];
  return std::string(line, format_runtime_error_line(end, line));
}

// The code is padded to three digits, so 2 gives "002"; both address halves may be any four
// uppercase hex digits.
std::string runtime_error_pattern(int code) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n", code);
  return text;
}

// The whole output must match: text before or after the line makes it fail.
bool matches_runtime_error(const std::string& output, int code) {
  return std::regex_match(output, std::regex(runtime_error_pattern(code)));
}

// An answer longer than max_length is cut and its rest dropped: "abcdef" with 4 gives "abcd" and
// returns 4. No NUL is added, so callers must use the returned length.
size_t ScriptedConsole::read_line(char* line, size_t max_length) {
  if (next_ >= lines_.size()) return 0;
  const std::string& answer = lines_[next_++];
  size_t length = answer.size() < max_length ? answer.size() : max_length;
  answer.copy(line, length);
  return length;
}

