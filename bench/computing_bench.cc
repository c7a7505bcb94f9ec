// Benchmarks of the computing run in process: loading and the whole report of a 101-node input
// data file, build_spline with its report alone, one eval_spline call, the number reading and
// writing alone and --eval's work for a point, these last with the processor's count of
// user-mode instructions for each number or point where the system gives one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#if defined(__linux__)
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#endif

#include "platform/text_file_memory.h"
#include "platform/system_text_files.h"
#include "spline/spline.h"
#include "task/computing_run.h"
#include "task/decimal.h"
#include "task/loading.h"
#include "task/results_file.h"
#include "task/run_task.h"

namespace {
// The user-mode instructions of this thread between start and stop, as the processor counts them
// (perf_event_open): repeatable to a few instructions where times are not. Where the system has no
// such counter (a virtual machine without the processor's counters, perf_event_paranoid, not
// Linux) the benchmark says so in its label and reports no count.
class InstructionCounter {
 public:
  InstructionCounter() {
#if defined(__linux__)
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (fd_ < 0) why_not_ = std::string("perf_event_open: ") + std::strerror(errno);
#else
    why_not_ = "no perf_event_open on this system";
#endif
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;

  void start() {
#if defined(__linux__)
    if (fd_ < 0) return;
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
#endif
  }
  // Stops and puts the count for each of `items` into the state's counters ("instructions"), or
  // the reason there is none into its label.
  void stop(benchmark::State& state, int64_t items) {
    uint64_t count = 0;
#if defined(__linux__)
    if (fd_ >= 0) {
      ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
      if (read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) count = 0;
    }
#endif
    if (fd_ < 0 || count == 0 || items <= 0) {
      std::string why = why_not_.empty() ? std::string("nothing read") : why_not_;
      state.SetLabel("no instruction count (" + why + "): valgrind --tool=callgrind counts them");
      return;
    }
    state.counters["instructions"] = static_cast<double>(count) / static_cast<double>(items);
  }

 private:
  int fd_ = -1;
  std::string why_not_;
};

// The node file shipped beside the benchmarks (101 nodes, CR LF lines); the build passes its path.
const char* const NODES_PATH = SPLINE_BENCH_NODES;

// A results file of its own in the system's temporary directory, removed at the end.
struct ResultsPath {
  char path[4096];
  ResultsPath() {
    std::string name =
        (std::filesystem::temp_directory_path() / "spline-bench-XXXXXX").string();
    std::snprintf(path, sizeof path, "%s", name.c_str());
    int fd = mkstemp(path);
    if (fd < 0) {
      std::perror(path);
      std::exit(1);
    }
    close(fd);
  }
  ~ResultsPath() { unlink(path); }
};

// One computing run: open the input data file, create the results file, load and echo the nodes,
// compute and report the spline, close both. The dialogue and the plot are not part of it.
void computing_run(Console& console, const char* results_path, ProblemData& problem) {
  SystemTextFiles files;
  InputFile input;
  input_open(input, files, NODES_PATH, std::strlen(NODES_PATH));
  OutputFile results;
  output_create(results, files, results_path, std::strlen(results_path), input);
  if (input.error != 0 || results.error != 0) {
    std::fprintf(stderr, "cannot open %s or create %s\n", NODES_PATH, results_path);
    std::exit(1);
  }
  Messages messages;
  load_nodes(console, input, problem, results, messages);
  input_close(input);
  ResultsRows rows(results, messages);
  build_spline(problem.n, problem.X, problem.F, problem.c, rows);
  output_close(results);
}

// A console that is never asked for anything by the computing run.
class NoConsole : public ScreenlessConsole {
 public:
  size_t read_line(char*, size_t) override { return 0; }
  int read_key() override { return 13; }
  void report(const char*, size_t) override {}
};

void BM_ComputingRun101(benchmark::State& state) {
  NoConsole console;
  ResultsPath results_path;
  ProblemData problem;
  computing_run(console, results_path.path, problem);
  if (problem.n != MAX_NODES - 1) {
    state.SkipWithError("the node file does not hold 101 nodes");
    return;
  }
  for (auto _ : state) {
    computing_run(console, results_path.path, problem);
    benchmark::DoNotOptimize(problem);
  }
}
BENCHMARK(BM_ComputingRun101)->Unit(benchmark::kMicrosecond);

// The same run in process on bytes, through files in memory.
void BM_ComputeFromBytes101(benchmark::State& state) {
  std::ifstream nodes(NODES_PATH, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(nodes)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    ComputingRun run = compute_from_bytes(bytes);
    if (run.exit_code != 0) {
      state.SkipWithError("the run did not end normally");
      return;
    }
    benchmark::DoNotOptimize(run.results.data());
  }
}
BENCHMARK(BM_ComputeFromBytes101)->Unit(benchmark::kMicrosecond);

void load_table(ProblemData& problem) {
  NoConsole console;
  ResultsPath results_path;
  computing_run(console, results_path.path, problem);
}

void BM_BuildSpline101(benchmark::State& state) {
  ProblemData problem;
  load_table(problem);
  SystemTextFiles files;
  InputFile none;
  OutputFile results;
  output_create(results, files, "/dev/null", std::strlen("/dev/null"), none);
  Messages messages;
  ResultsRows rows(results, messages);
  for (auto _ : state) {
    build_spline(problem.n, problem.X, problem.F, problem.c, rows);
    // The report's text is dropped unwritten: this measures the sweep, the rows and the number
    // formatting, not the system.
    results.used = 0;
    benchmark::DoNotOptimize(problem.c);
  }
  output_close(results);
}
BENCHMARK(BM_BuildSpline101)->Unit(benchmark::kMicrosecond);

// One eval_spline call; the argument picks where x lies: 0 in the first interval, 1 in the middle
// of the table, 2 beyond the last node (the longest interval search).
void BM_EvalSpline(benchmark::State& state) {
  ProblemData problem;
  load_table(problem);
  const Real& first = problem.X[0];
  const Real& last = problem.X[problem.n];
  long double x_value = state.range(0) == 0 ? first.value() + 0.1L
                        : state.range(0) == 1 ? (first.value() + last.value()) / 2
                                              : last.value() + 0.1L;
  Real x = store(x_value);
  Real S;
  Real D;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    eval_spline(problem.n, problem.X, problem.F, problem.c, x, S, D);
    benchmark::DoNotOptimize(S);
    benchmark::DoNotOptimize(D);
  }
}
BENCHMARK(BM_EvalSpline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

// read_real over a file of literals; the argument picks them: 0 short ones (the common case, one
// multiplication or division), 1 long digits and large powers of ten (the exact reading).
void BM_ReadReals(benchmark::State& state) {
  static const char* const SHORT[] = {"0", "1.5", "-2.25", "12.34", "0.001", "1e3", "-7.5e-2",
                                      "123456.789"};
  static const char* const LONG[] = {"0.1234567890123456789012345", "1e30", "-3.3e-35",
                                     "98765432109876543210.5", "1.7e38", "2.5e-39",
                                     "1.5e-4900", "1e-30"};
  const char* const* texts = state.range(0) == 0 ? SHORT : LONG;
  std::string bytes;
  for (int k = 0; k < 16; ++k)
    for (int i = 0; i < 8; ++i) bytes += std::string(texts[i]) + " ";
  MemoryTextFiles files;
  files.add_file("numbers", bytes);
  InstructionCounter counter;
  counter.start();
  for (auto _ : state) {
    InputFile input;
    input_open(input, files, "numbers", 7);
    for (int i = 0; i < 128; ++i) benchmark::DoNotOptimize(read_real(input));
    if (input.error != 0) {
      state.SkipWithError("a literal did not read");
      return;
    }
    input_close(input);
  }
  counter.stop(state, static_cast<int64_t>(state.iterations()) * 128);
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_ReadReals)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// format_fixed (6 wide, 3 decimals) and format_significant (14 digits) over stored values of
// every magnitude the storage has.
void BM_FormatReals(benchmark::State& state) {
  Real values[64];
  for (int i = 0; i < 64; ++i)
    values[i] = store((i % 2 == 0 ? 1 : -1) * std::ldexp(0.7071067811865475244L, 4 * i - 127));
  char out[FORMAT_FIXED_MAX];
  InstructionCounter counter;
  counter.start();
  for (auto _ : state) {
    for (const Real& value : values) {
      size_t length = state.range(0) == 0 ? format_fixed(value, 6, 3, out)
                                          : format_significant(value, 14, out);
      benchmark::DoNotOptimize(length);
      benchmark::DoNotOptimize(out);
    }
  }
  counter.stop(state, static_cast<int64_t>(state.iterations()) * 64);
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_FormatReals)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// --eval's work for one point, as evaluate_points does it: the point read from its line and
// stored, the value and the derivative on the 101 nodes, the three numbers of the line written;
// points as the measurements of docs/performance.md take them (seeded, in [0, 25], %.6f).
void BM_EvalPoints(benchmark::State& state) {
  ProblemData problem;
  load_table(problem);
  constexpr int POINTS = 4096;
  std::mt19937_64 random(2027);
  std::string bytes;
  for (int i = 0; i < POINTS; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%.6f\n", static_cast<double>(random() >> 11) * 0x1p-53 * 25);
    bytes += line;
  }
  MemoryTextFiles files;
  files.add_file("points", bytes);
  EvalTerms terms;
  prepare_eval(terms, problem.n, problem.X);
  InstructionCounter counter;
  counter.start();
  for (auto _ : state) {
    InputFile input;
    input_open(input, files, "points", 6);
    for (int i = 0; i < POINTS; ++i) {
      Real x = read_real(input);
      skip_line(input);
      Real S;
      Real D;
      eval_spline(problem.n, problem.X, problem.F, problem.c, x, S, D, &terms);
      char line[3 * FORMAT_FIXED_MAX + 3];
      size_t length = format_significant(x, 14, line);
      line[length++] = ' ';
      length += format_significant(S, 14, line + length);
      line[length++] = ' ';
      length += format_significant(D, 14, line + length);
      benchmark::DoNotOptimize(length);
      benchmark::DoNotOptimize(line);
    }
    if (input.error != 0) {
      state.SkipWithError("a point did not read");
      return;
    }
    input_close(input);
  }
  counter.stop(state, static_cast<int64_t>(state.iterations()) * POINTS);
  state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_EvalPoints)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
