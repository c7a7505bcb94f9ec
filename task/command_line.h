// The command line: `spline` alone is the dialogue; `spline [OPTIONS] INPUT [RESULTS]` a run with
// no screens. A usage error is returned as its one line for standard error (exit EXIT_USAGE).
#pragma once

#include <string>

#include "task/run_task.h"

struct CommandLine {
  enum Action { RUN, HELP, VERSION, USAGE_ERROR };
  Action action = RUN;
  RunRequest request;          // for RUN: the dialogue when there were no arguments
  bool input_is_standard = false;
  bool results_is_standard = false;
  std::string error;           // for USAGE_ERROR: the line (with its line end)
};

CommandLine parse_command_line(int argc, const char* const* argv);

// The text of --help (with its line ends) and the line of --version.
std::string usage_text();
std::string version_line();
