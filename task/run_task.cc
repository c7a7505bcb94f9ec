#include "task/run_task.h"

#include "platform/process.h"
#include "screens/plot.h"
#include "task/loading.h"

namespace {
constexpr unsigned PLACE_FLUSH_RESULTS = 0x0001'0040;
constexpr unsigned PLACE_CLOSE_RESULTS = 0x0001'0044;
}  // namespace

int run_task(Console& console, Graphics& graphics) {
  ProblemData problem;
  OutputFile results;
  char results_file_name[MAX_NAME_LENGTH + 1];
  PlotValues plot;

  load_problem(console, problem, results, results_file_name);
  build_spline(problem.n, problem.X, problem.F, problem.c, results);
  // The report is complete: it goes to disk now, not only at the close after the plot, so that
  // no later exit (a graphics failure, Ctrl-Break at the key wait) can lose it.
  output_flush(results);
  check_io(results.error, PLACE_FLUSH_RESULTS);

  if (problem.n < 1) {
    static constexpr Cp866Text NO_PLOT("Меньше двух узлов: график не строится.");
    console_report(console, NO_PLOT);
  } else {
    plot_spline(graphics, problem.n, problem.X, problem.F, problem.c, plot);
    console_read_key(console);
    graphics_close(graphics);
  }

  output_close(results);
  check_io(results.error, PLACE_CLOSE_RESULTS);
  return 0;
}
