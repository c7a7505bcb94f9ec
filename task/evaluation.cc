/*
 * Evaluates the computed spline at abscissae read one per line, writing its value and derivative
 * beside each. open_points must run first, while loading; evaluate_points needs the nodes and the
 * coefficients in problem. Both work on one Points object, which holds the open files and the
 * output buffer between the two calls. Points are handled one at a time, so no table limits their
 * number.
 */
#include "task/evaluation.h"

#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/translation.h"
#include "task/decimal.h"
#include "task/loading.h"

void open_points(TextFiles& files, Points& points, const InputFile& input) {
  input_open(points.file, files, points.name.data(), points.name.size());
  check_input(points.file, PLACE_OPEN_INPUT);
  // Both are open, so the device keeps the run-time error line off a standard output they are.
  const InputFile* read[] = {&points.file, &input};
  const char* what[] = {
      marked("'%s' is the points file '%s' itself: the values are not written into it"),
      marked("'%s' is the input data file '%s' itself: the values are not written into it")};
  for (int i = 0; i < 2; ++i)
    if (files.is_standard_stream(read[i]->name, 1))
      runtime_error(RUNTIME_ACCESS_DENIED, PLACE_CREATE_RESULTS,
                    filled(tr(what[i]), {tr("(standard output)"), shown_name(*read[i])}));
  output_give_buffer(points.values, points.values_text, sizeof points.values_text);
  output_create(points.values, files, "", 0, points.file);  // the standard output
  check_output(points.values, PLACE_CREATE_RESULTS);
}

void evaluate_points(Points& points, const ProblemData& problem) {
  // n is the last node's index, -1 without nodes: a single node gives n = 0 and is reported as 1.
  if (problem.n < 1)
    end_run(EXIT_DATA_REFUSED, filled(tr("points can be evaluated only on two nodes or more; the "
                                         "input data holds %s"),
                                      {std::to_string(problem.n + 1)}));
  InputFile& file = points.file;
  OutputFile& out = points.values;
  EvalTerms terms;  // the same nodes for every point
  prepare_eval(terms, problem.n, problem.X);
  for (;;) {
    bool at_end = at_end_of_data(file);
    // Checked before the break, so that a failed read is not taken for the end of the points.
    check_input(file, PLACE_END_OF_FILE);
    if (at_end) break;
    Real x = read_real(file, marked("a point: its x"));
    skip_line(file);
    // After a bad token read_real returned 0 and skip_line did nothing; the run ends here, before
    // that 0 is evaluated.
    check_input(file, PLACE_READ_NODE);
    Real S;
    Real D;
    eval_spline(problem.n, problem.X, problem.F, problem.c, x, S, D, &terms);
    // Room for three numbers, two blanks and the line end.
    char* line = output_room(out, 3 * FORMAT_FIXED_MAX + 3);  // written in place
    size_t length = format_significant(x, EVAL_DIGITS, line);
    line[length++] = ' ';
    length += format_significant(S, EVAL_DIGITS, line + length);
    line[length++] = ' ';
    length += format_significant(D, EVAL_DIGITS, line + length);
    line[length++] = '\n';
    output_wrote(out, length);
    check_output(out, PLACE_WRITE_LINE);
  }
  input_close(file);
  check_input(file, PLACE_CLOSE_INPUT);
  output_close(out);
  check_output(out, PLACE_CLOSE_RESULTS);
}
