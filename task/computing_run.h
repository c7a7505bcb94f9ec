// The computing run in process, on bytes: the input data file's bytes in, the results file's bytes
// and the run's end out, through files in memory, with no dialogue, no plot, no file system and no
// process exit. It does not fail: every end of the run is in its result.
#pragma once

#include <string>

#include "platform/run_end.h"

struct ComputingRun {
  std::string results;  // the results file as far as it was written (code page 866, CR LF)
  RunEnd end;           // EXIT_NORMAL after a whole report
  std::string reports;  // what the run showed at the console (code page 866, a CR LF after each)
};

ComputingRun compute_from_bytes(const std::string& input_bytes);
