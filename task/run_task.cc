#include "task/run_task.h"

#include "platform/limits.h"
#include "platform/run_end.h"
#include "screens/plot.h"
#include "task/loading.h"
#include "task/results_file.h"

void run_task(Console& console, Graphics& graphics, TextFiles& files) {
  ProblemData problem;
  OutputFile results;
  char results_file_name[MAX_NAME_LENGTH + 1];
  PlotValues plot;

  load_problem(console, files, problem, results, results_file_name);
  ResultsRows rows(results);
  build_spline(problem.n, problem.X, problem.F, problem.c, rows);
  // The report is complete: it goes to disk now, not only at the close after the plot, so that
  // no later exit (a graphics failure, Ctrl-Break at the key wait) can lose it.
  output_flush(results);
  check_io(results.error, PLACE_FLUSH_RESULTS);

  if (problem.n < 1) {
    static constexpr Cp866Text NO_PLOT(NO_PLOT_LINE);
    console_report(console, NO_PLOT);
  } else {
    plot_spline(graphics, problem.n, problem.X, problem.F, problem.c, plot);
    console_read_key(console);
    graphics_close(graphics);
  }

  output_close(results);
  check_io(results.error, PLACE_CLOSE_RESULTS);
}
