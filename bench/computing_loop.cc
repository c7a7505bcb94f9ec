// The computing run in process, timed without Google Benchmark (so that it builds wherever the
// program does, the Windows build under wine too): RUNS runs of compute_from_bytes over the
// bytes of NODES, each checked to give the first run's results, then the mean wall time of one.
// Usage: computing_loop NODES [RUNS]   (default 1000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "task/computing_run.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: computing_loop NODES [RUNS]\n");
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "computing_loop: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  const int runs = argc == 3 ? std::atoi(argv[2]) : 1000;
  if (runs < 1) {
    std::fprintf(stderr, "computing_loop: RUNS must be at least 1\n");
    return 2;
  }
  const ComputingRun first = compute_from_bytes(bytes);  // also warms the caches
  if (first.exit_code != 0) {
    std::fprintf(stderr, "computing_loop: the run ended with %d\n", first.exit_code);
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    if (compute_from_bytes(bytes).results != first.results) {
      std::fprintf(stderr, "computing_loop: run %d gave other results\n", i + 1);
      return 1;
    }
  }
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  std::printf("%d runs of %s (%zu bytes of results): %.1f us a run, %.3f s in all\n", runs,
              argv[1], first.results.size(), spent.count() / runs, spent.count() / 1e6);
  return 0;
}
