// Helpers of the unit tests: temporary files holding given bytes, input and results files over
// them, a console that answers the dialogue from a script, and test texts in code page 866.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "platform/system_text_files.h"
#include "spline/spline.h"

// The file system as the program sees it, for the files of the tests.
SystemTextFiles& test_files();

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

// The run-time error message in its exact form, for the error number code.
std::string runtime_error_pattern(int code);

// Rows of build_spline that nobody reads.
class DiscardedRows : public SplineRows {
 public:
  void coefficient_row(int, Real, Real, Real, Real) override {}
  void midpoint_heading() override {}
  void midpoint_row(Real, Real, Real) override {}
};

// A console that shows nothing, answers read_line from its script (then empty lines) and keeps
// the reports it is given.
class ScriptedConsole : public ScreenlessConsole {
 public:
  explicit ScriptedConsole(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  size_t read_line(char* line, size_t max_length) override;
  int read_key() override { return 13; }
  void report(const char* text, size_t length) override { reports.emplace_back(text, length); }
  std::vector<std::string> reports;

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// cp866(utf8): code page 866 bytes of a test text, independent of platform/cp866.
#include "tests/cp866_text.h"  // IWYU pragma: export

// Runs statement and expects it to end the run with run-time error `code`: the end raised, its
// exit code, and its message line in the exact form.
#define EXPECT_RUNTIME_ERROR(statement, code)                                              \
  do {                                                                                     \
    try {                                                                                  \
      statement;                                                                           \
      ADD_FAILURE() << "no run-time error " << (code) << " from " #statement;              \
    } catch (const RunEnd& end_) {                                                         \
      EXPECT_EQ(end_.kind, RunEnd::RUNTIME_ERROR) << #statement;                           \
      EXPECT_EQ(end_.exit_code, (code)) << #statement;                                     \
      EXPECT_TRUE(matches_runtime_error(runtime_error_line(end_), (code)))                 \
          << runtime_error_line(end_);                                                     \
    }                                                                                      \
  } while (0)

// Runs statement and gives the end it raised (a failure when none is raised).
#define RUN_END_OF(statement, end_out)                                                     \
  do {                                                                                     \
    try {                                                                                  \
      statement;                                                                           \
      ADD_FAILURE() << "the run did not end: " #statement;                                 \
    } catch (const RunEnd& raised_) {                                                      \
      (end_out) = raised_;                                                                 \
    }                                                                                      \
  } while (0)

std::string runtime_error_line(const RunEnd& end);
bool matches_runtime_error(const std::string& output, int code);
