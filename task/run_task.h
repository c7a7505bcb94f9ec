// The run: the title screen and prompts, loading, the spline and its report, the plot, one key,
// the results file closed. run_task owns every piece of data of the run.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/text_file.h"
#include "spline/spline.h"

struct ProblemData {
  int16_t n;  // index of the last node; -1 when the input data file holds none
  Real X[MAX_NODES];
  Real F[MAX_NODES];
  Real c[MAX_NODES];
};

// The whole run in order. It returns when the run ended normally; every other end is raised as
// a RunEnd (platform/run_end.h) after the results file has handed over what was written.
void run_task(Console& console, Graphics& graphics, TextFiles& files);
