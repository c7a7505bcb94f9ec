// Loading: the dialogue's two names, the input data file read into the node table with each node
// echoed into the newly created results file, the heading of the coefficient section.
#pragma once

#include <cstddef>

#include "platform/console.h"
#include "platform/limits.h"
#include "platform/text_file.h"
#include "task/run_task.h"

// Reading operations on the open input data file. A failure is kept in file.error for the check
// that follows: 106 for a token that is no number (the other reads and the line skip of the same
// node then do nothing).
bool at_end_of_file(InputFile& file);
Real read_real(InputFile& file);
void skip_line(InputFile& file);

// The part of loading after both files are open: the node section of the results file (title,
// one row per node as it is read) and the heading of the coefficient section. A node past
// MAX_NODES ends the run with a message on the console.
void load_nodes(Console& console, InputFile& input, ProblemData& problem, OutputFile& results);

// Loading from two names (code page 866, at most USED_NAME_LENGTH each): the input data file
// opened, the results file created, load_nodes, the input data file closed.
void load_files(Console& console, TextFiles& files, const char* input_name, size_t input_length,
                const char* results_name, size_t results_length, ProblemData& problem,
                OutputFile& results);

// The whole of loading: the dialogue, then load_files with the names cut to USED_NAME_LENGTH.
// On return the results file is open and holds the node section and the heading of the
// coefficient section.
void load_problem(Console& console, TextFiles& files, ProblemData& problem, OutputFile& results,
                  char results_file_name[MAX_NAME_LENGTH + 1]);
