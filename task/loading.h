// Loading: the dialogue's two names, the input data file read into the node table with each node
// echoed into the newly created results file, the heading of the coefficient section.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "platform/text_file.h"
#include "platform/translation.h"
#include "task/run_task.h"

struct Points;  // task/evaluation.h

// Reading operations on the open input data file. A failure is kept in file.error for the check
// that follows: 106 for a token that is no number (the other reads and the line skip of the same
// node then do nothing), with file.detail saying where and, for a usual cause (a decimal comma,
// a byte-order mark, a comment or header line), how to mend it; `line_is` says what a line of the
// file holds, for that message.
bool at_end_of_file(InputFile& file);
bool at_end_of_data(InputFile& file);  // only blanks and line ends (skipped) are left
inline constexpr const char* NODE_LINE = marked("a node: x and f(x)");
Real read_real(InputFile& file, const char* line_is = NODE_LINE);
void skip_line(InputFile& file);  // a line ends at LF, CR LF or a lone CR

// The checks after the file operations: a failure ends the run with its error number, the place,
// and what a person reads about it (the name, the line and column of a bad number, the reason).
void check_input(const InputFile& file, unsigned place);
void check_output(const OutputFile& file, unsigned place);

// A picture that names the input data file, the results file or the points file of --eval
// (points_name; nullptr when none) however spelled ends the run with EXIT_PICTURE_REFUSED before
// anything is written.
void check_pictures(TextFiles& files, const PictureFiles& pictures, const std::string& input_name,
                    const std::string& results_name, const std::string* points_name = nullptr);

// The part of loading after both files are open: the node section of the results file (title,
// one row per node as it is read) and the heading of the coefficient section. A node past
// MAX_NODES ends the run with a message on the console (and its file and line on standard
// error). A node whose F stands on the next line or
// is missing at the end of the data gets one warning per run in `messages`.
void load_nodes(Console& console, InputFile& input, ProblemData& problem, OutputFile& results,
                Messages& messages);

// Loading from two names as the file system takes them (empty: the standard stream): the input
// data file opened, the points of --eval opened (open_points, task/evaluation.h; nullptr: none),
// the results file created, load_nodes, the input data file closed. A results file that is the
// input data file, or the points file (read later; its name empty: the standard input), ends the
// run with run-time error 5 before it is emptied.
struct LoadRequest {
  const char* input_name;
  size_t input_length;
  const char* results_name;
  size_t results_length;
  // The names were answers read from standard input (a missing input file then says how
  // standard input was taken).
  bool answers_piped = false;
  Points* points = nullptr;  // --eval's points, opened with the input (nullptr: no --eval)
};
void load_files(const LoadRequest& request, Console& console, TextFiles& files,
                ProblemData& problem, OutputFile& results, Messages& messages);

// The whole of loading in the dialogue: the names typed (a character code page 866 lacks ends the
// run with EXIT_DATA_REFUSED), cut to USED_NAME_LENGTH, as UTF-8 checked against the pictures,
// then load_files. On return the results file is open and holds the node section and the heading
// of the coefficient section.
void load_problem(Console& console, TextFiles& files, ProblemData& problem, OutputFile& results,
                  char results_file_name[MAX_NAME_LENGTH + 1], const PictureFiles& pictures,
                  Messages& messages);
