// The command line: the program's name alone is the dialogue; with [OPTIONS] INPUT [RESULTS] a run
// with no screens. A usage error is returned as its one line for standard error (exit EXIT_USAGE).
#pragma once

#include <string>

#include "platform/text_file.h"
#include "task/run_task.h"

struct CommandLine {
  enum Action { RUN, HELP, VERSION, USAGE_ERROR };
  Action action = RUN;
  RunRequest request;          // for RUN: the dialogue when there were no arguments
  bool input_is_standard = false;
  bool results_is_standard = false;
  std::string plot_in;         // --plot-in's value (auto, window, terminal); empty: not given
  std::string error;           // for USAGE_ERROR: the line (with its line end)
};

CommandLine parse_command_line(int argc, const char* const* argv);

// The run's names checked on the file system before anything is opened: a PNG and an SVG picture
// that name one file (however spelled; a name not there yet by its place in its folder) would
// leave only the second, and make the line a usage error.
void check_named_files(CommandLine& line, TextFiles& files);

// True for a value of --plot-in and SPLINE_PLOT_IN: auto, window, terminal.
bool plot_in_value(const std::string& value);

// The text of --help (with its line ends) and the line of --version (cold: seldom asked for,
// kept out of the code every run executes).
[[gnu::cold]] std::string usage_text();
[[gnu::cold]] std::string version_line();
