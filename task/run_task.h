// The run: the title screen and prompts, loading, the spline and its report, the plot, one key,
// the results file closed. run_task owns every piece of data of the run.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/graphics.h"
#include "spline/spline.h"

struct ProblemData {
  int16_t n;  // index of the last node; -1 when the input data file holds none
  Real X[MAX_NODES];
  Real F[MAX_NODES];
  Real c[MAX_NODES];
};

// Exit code of a run whose input data file holds more than MAX_NODES nodes.
constexpr int EXIT_TOO_MANY_NODES = 8;

// Returns the exit code of a run that ends in order (0); every other end leaves the process
// through platform/process.h.
int run_task(Console& console, Graphics& graphics);
