// Helpers of the unit tests: temporary files holding given bytes, input and results files over
// them, a console that answers the dialogue from a script, and test texts in code page 866.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/text_file.h"

// Creates a new empty file in the temporary directory and returns its path.
std::string make_temp_path();
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
void remove_file(const std::string& path);

// An input data file opened over the given bytes.
struct TempInput {
  explicit TempInput(const std::string& bytes);
  ~TempInput();
  std::string path;
  InputFile file;
};

// A results file created over a temporary path; finish() closes it and returns its bytes.
struct TempResults {
  TempResults();
  ~TempResults();
  std::string finish();
  std::string path;
  OutputFile file;
  bool closed = false;
};

// Sends the process's standard output to path (inside a death test, to see the run-time error).
void redirect_stdout_to(const std::string& path);

// The run-time error message as the convention has it, for the error number code.
std::string runtime_error_pattern(int code);

// A console that shows nothing, answers read_line from its script (then empty lines) and keeps
// the reports it is given.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  void window(int, int, int, int) override {}
  void clear() override {}
  void go_to(int, int) override {}
  void text_colour(int) override {}
  void background(int) override {}
  void write(const char*, size_t, bool) override {}
  size_t read_line(char* line, size_t max_length) override;
  int read_key() override { return 13; }
  void report(const char* text, size_t length) override { reports.emplace_back(text, length); }
  std::vector<std::string> reports;

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// Code page 866 bytes of a UTF-8 test text made of ASCII and Russian letters, by the code page's
// layout (А..п at 0x80..0xAF, р..я at 0xE0..0xEF, Ё ё at 0xF0 0xF1), independent of platform/cp866.
std::string cp866(const std::string& utf8);

// Runs statement in a child process and expects the run to end with run-time error `code`: the
// exit code, and the message on standard output in its exact form.
#define EXPECT_RUNTIME_ERROR(statement, code)                                              \
  do {                                                                                     \
    const std::string stdout_path_ = make_temp_path();                                     \
    EXPECT_EXIT(                                                                           \
        {                                                                                  \
          redirect_stdout_to(stdout_path_);                                                \
          statement;                                                                       \
        },                                                                                 \
        testing::ExitedWithCode(code), "");                                                \
    EXPECT_TRUE(matches_runtime_error(read_bytes(stdout_path_), code))                     \
        << "standard output: " << read_bytes(stdout_path_);                                \
    remove_file(stdout_path_);                                                             \
  } while (0)

bool matches_runtime_error(const std::string& output, int code);
