// The points asked for on the command line: abscissae one per line, each read with the input
// data file's number grammar and stored, and for each a line "x S(x) S'(x)" on standard output.
// A bad line ends the run with 106 (its file and line said), fewer than two nodes with 65.
#pragma once

#include <string>

#include "platform/text_file.h"
#include "task/run_task.h"

// 14 significant digits give back every stored value exactly.
constexpr int EVAL_DIGITS = 14;

void evaluate_points(TextFiles& files, const std::string& name, const ProblemData& problem);
