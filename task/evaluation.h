// The points asked for on the command line: abscissae one per line, each read with the input
// data file's number grammar and stored, and for each a line "x S(x) S'(x)" on standard output.
// A bad line ends the run with 106 (its file and line said), fewer than two nodes with 65, a
// standard output that is the points file or the input data file with run-time error 5.
#pragma once

#include <string>

#include "platform/text_file.h"
#include "task/run_task.h"

// 14 significant digits give back every stored value exactly.
constexpr int EVAL_DIGITS = 14;

// The points file (name empty: the standard input) and the standard output its values go to.
struct Points {
  std::string name;
  InputFile file;
  OutputFile values;
  char values_text[65536];  // where the values wait: a write for every 64 KB of them
};

// Opens the points file and takes the standard output for the values, right after the input data
// file is opened and before anything is created or emptied. A standard output that is the points
// file (its values would be read back as points, without end) or the input data file (they would
// be written over or after its nodes), however spelled, ends the run with run-time error 5.
void open_points(TextFiles& files, Points& points, const InputFile& input);

// The values of every point, once the report is complete; then both files are closed.
void evaluate_points(Points& points, const ProblemData& problem);
