/*
 * Evaluates the loaded spline at abscissae from a text file, writing each result before the next
 * point is read. The reads and checks are the loader's, so blanks, Ctrl-Z and bad tokens count
 * here as they do for nodes.
 */
#include "task/evaluation.h"

#include "platform/limits.h"
#include "platform/run_end.h"
#include "task/decimal.h"
#include "task/loading.h"

void evaluate_points(TextFiles& files, const std::string& name, const ProblemData& problem) {
  // n is the index of the last node: n = 0 means one node, hence no interval, and n = -1 is
  // reported as 0 nodes.
  if (problem.n < 1)
    end_run(EXIT_DATA_REFUSED, "points can be evaluated only on two nodes or more; the input "
                               "data holds " + std::to_string(problem.n + 1));
  InputFile points;
  input_open(points, files, name.data(), name.size());
  check_input(points, PLACE_OPEN_INPUT);
  OutputFile out;
  InputFile none;
  output_create(out, files, "", 0, none);  // the standard output
  check_output(out, PLACE_CREATE_RESULTS);
  for (;;) {
    bool at_end = at_end_of_data(points);
    check_input(points, PLACE_END_OF_FILE);
    if (at_end) break;
    Real x = read_real(points, "a point: its x");
    skip_line(points);
    check_input(points, PLACE_READ_NODE);
    Real S;
    Real D;
    eval_spline(problem.n, problem.X, problem.F, problem.c, x, S, D);
    // Three formatted numbers, two blanks and the newline; no terminator, since the length is
    // passed on.
    char line[3 * FORMAT_FIXED_MAX + 3];
    size_t length = format_significant(x, EVAL_DIGITS, line);
    line[length++] = ' ';
    length += format_significant(S, EVAL_DIGITS, line + length);
    line[length++] = ' ';
    length += format_significant(D, EVAL_DIGITS, line + length);
    line[length++] = '\n';
    output_write(out, line, length);
    check_output(out, PLACE_WRITE_LINE);
  }
  input_close(points);
  check_input(points, PLACE_CLOSE_INPUT);
  output_close(out);
  check_output(out, PLACE_CLOSE_RESULTS);
}
