#include "task/run_task.h"

#include <memory>

#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/translation.h"
#include "screens/plot.h"
#include "spline/reals.h"
#include "task/evaluation.h"
#include "task/loading.h"
#include "task/results_file.h"

namespace {
// The command line's names: checked against the pictures before anything is created, then the
// loading (the results file never the points file, the points' standard output neither the points
// file nor the input data file); the report dropped when nobody asked for it.
void load_named(const RunRequest& request, Console& console, TextFiles& files,
                ProblemData& problem, OutputFile& results, Points* points, Messages& messages) {
  const std::string* points_name = request.evaluate ? &request.eval_name : nullptr;
  check_pictures(files, request.pictures, request.input_name, request.results_name, points_name);
  if (!request.report) {
    InputFile input;
    input_open(input, files, request.input_name.data(), request.input_name.size());
    check_input(input, PLACE_OPEN_INPUT);
    if (points != nullptr) open_points(files, *points, input);
    output_discard(results);
    load_nodes(console, input, problem, results, messages);
    input_close(input);
    check_input(input, PLACE_CLOSE_INPUT);
    return;
  }
  results.utf8 = request.utf8;
  load_files({request.input_name.data(), request.input_name.size(), request.results_name.data(),
              request.results_name.size(), false, points},
             console, files, problem, results, messages);
}
}  // namespace

void run_task(const RunRequest& request, Console& console, Graphics& graphics, TextFiles& files,
              Messages& messages) {
  enter_extended_precision();  // whatever thread runs it
  ProblemData problem;
  OutputFile results;
  char results_file_name[MAX_NAME_LENGTH + 1];
  PlotValues plot;
  // Made only for --eval (its two files' fields, a buffer apart, would cost every run pages of
  // memory in this frame).
  std::unique_ptr<Points> points;
  if (request.evaluate) {
    points = std::make_unique<Points>();
    points->name = request.eval_name;
  }

  if (request.dialogue)
    load_problem(console, files, problem, results, results_file_name, request.pictures, messages);
  else
    load_named(request, console, files, problem, results, points.get(), messages);
  ResultsRows rows(results, messages);  // tells the messages where the computation stands
  build_spline(problem.n, problem.X, problem.F, problem.c, rows);
  messages.forget_stage();
  // The report is complete: it goes to disk now, not only at the close after the plot, so that
  // no later exit (a graphics failure, Ctrl-Break at the key wait) can lose it.
  output_flush(results);
  check_output(results, PLACE_FLUSH_RESULTS);

  if (points) evaluate_points(*points, problem);
  // Pictures asked for on the command line are refused, as points are, when there is no plot:
  // the report is complete on disk, and nothing is drawn or written.
  if (!request.dialogue && request.pictures.any() && problem.n < 1)
    end_run(EXIT_DATA_REFUSED, filled(tr("a picture is drawn only on two nodes or more; the input "
                                         "data holds %s: no picture was written"),
                                      {std::to_string(problem.n + 1)}));

  bool plot_wanted = request.dialogue || request.plot;
  if (plot_wanted && problem.n < 1) {
    if (request.dialogue) {
      static constexpr Cp866Text NO_PLOT(NO_PLOT_LINE);
      console_report(console, NO_PLOT);
    } else {
      messages.add(tr("fewer than two nodes: no plot is drawn"));
    }
  } else if (plot_wanted) {
    plot_spline(graphics, problem.n, problem.X, problem.F, problem.c, plot);
    if (request.dialogue || request.key_wait) console_read_key(console);
    graphics_close(graphics);
  }

  output_close(results);
  check_output(results, PLACE_CLOSE_RESULTS);
}
