// The in-process computing run as a command, so that a test can hold it against the program: reads
// the file "input" of the current folder, runs compute_from_bytes on its bytes, writes the results
// bytes to "results", the run's standard output and error to its own, and exits with its code.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "task/computing_run.h"

int main() {
#ifdef _WIN32
  // The run's bytes as they are: no CR put before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::ifstream input(COMPUTING_RUN_INPUT, std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "compute_in_process: no file '%s' here\n", COMPUTING_RUN_INPUT);
    return 125;
  }
  std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  ComputingRun run = compute_from_bytes(bytes);
  std::ofstream(COMPUTING_RUN_RESULTS, std::ios::binary) << run.results;
  std::fwrite(run.standard_output.data(), 1, run.standard_output.size(), stdout);
  std::fwrite(run.standard_error.data(), 1, run.standard_error.size(), stderr);
  return run.exit_code;
}
