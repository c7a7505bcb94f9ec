#include "task/computing_run.h"

#include "platform/limits.h"
#include "platform/text_file_memory.h"
#include "task/loading.h"
#include "task/results_file.h"
#include "task/run_task.h"

namespace {
constexpr char INPUT_NAME[] = "input";
constexpr char RESULTS_NAME[] = "results";

// The console of a run without screens: it only keeps what the run reports.
class ReportsOnly : public ScreenlessConsole {
 public:
  explicit ReportsOnly(std::string& reports) : reports_(reports) {}
  size_t read_line(char*, size_t) override { return 0; }
  int read_key() override { return KEY_ENTER; }
  void report(const char* text, size_t length) override {
    reports_.append(text, length);
    reports_ += "\r\n";
  }

 private:
  std::string& reports_;
};

void compute(TextFiles& files, Console& console) {
  ProblemData problem;
  OutputFile results;
  LaterLines later;  // warnings of the loading: not part of the bytes of this run
  load_files(console, files, INPUT_NAME, sizeof INPUT_NAME - 1, RESULTS_NAME,
             sizeof RESULTS_NAME - 1, problem, results, later);
  ResultsRows rows(results);
  build_spline(problem.n, problem.X, problem.F, problem.c, rows);
  output_close(results);
  check_io(results.error, PLACE_CLOSE_RESULTS);
}
}  // namespace

ComputingRun compute_from_bytes(const std::string& input_bytes) {
  ComputingRun run{{}, RunEnd{RunEnd::REPORTED, EXIT_NORMAL}, {}};
  MemoryTextFiles files;
  files.add_file(INPUT_NAME, input_bytes);
  ReportsOnly console(run.reports);
  try {
    compute(files, console);
  } catch (const RunEnd& end) {
    run.end = end;
  }
  if (const std::string* results = files.file(RESULTS_NAME)) run.results = *results;
  return run;
}
