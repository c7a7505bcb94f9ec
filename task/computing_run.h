// The command line's computing run in process: `spline input results` with no picture, run by
// run_program over files in memory (the input data file's bytes in), a headless console and the
// memory graphics. It does not fail: every end of the run is in its result.
#pragma once

#include <string>

struct ComputingRun {
  std::string results;          // the results file as far as it was written (code page 866, CR LF)
  int exit_code = 0;            // as the program's
  std::string standard_output;  // the run-time error line, if any
  std::string standard_error;   // the console's messages (UTF-8) and the diagnostics, as the program's
};

// The names the run reads and writes, as they appear in its messages.
inline constexpr char COMPUTING_RUN_INPUT[] = "input";
inline constexpr char COMPUTING_RUN_RESULTS[] = "results";

ComputingRun compute_from_bytes(const std::string& input_bytes);
