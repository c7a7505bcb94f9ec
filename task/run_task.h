// The run: the names (from the dialogue or the command line), loading, the spline and its report,
// the points asked for, the plot and its key, the results file closed. run_task owns every piece
// of data of the run; every end but the normal one is raised as a RunEnd (platform/run_end.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/messages.h"
#include "platform/text_file.h"
#include "spline/spline.h"

struct ProblemData {
  int16_t n;  // index of the last node; -1 when the input data file holds none
  Real X[MAX_NODES];
  Real F[MAX_NODES];
  Real c[MAX_NODES];
};

// What the run is asked to do.
struct RunRequest {
  bool dialogue = true;       // the names from the dialogue, and the plot with its key, as always
  // The command line's run: the names byte for byte (empty: the standard stream).
  std::string input_name;
  std::string results_name;
  bool report = true;         // false: the report is dropped (points asked for, no results name)
  bool utf8 = false;          // the report in UTF-8 with LF line ends
  bool plot = false;          // draw the plot (the dialogue always does)
  bool key_wait = false;      // and wait for a key after it (the dialogue always does)
  bool evaluate = false;      // the points of eval_name, x S(x) S'(x) on standard output
  std::string eval_name;      // empty: the standard input
  PictureFiles pictures;      // the pictures the graphics device writes, checked first
};

// messages: where the run's warnings and notes go, for standard error after the run.
void run_task(const RunRequest& request, Console& console, Graphics& graphics, TextFiles& files,
              Messages& messages);
