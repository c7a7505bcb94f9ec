/*
 * Builds the lines of a text report from the spline's nodes, coefficients and midpoints, and puts
 * into words where a failed computation stood. Each row function gathers its literals and numbers
 * in a Line and hands it to write_line, which adds the line ending, picks the encoding and checks
 * the write. Nothing is remembered between rows, so the caller must make the calls in the report's
 * order.
 */
#include "task/results_file.h"

#include <cstring>
#include <string>

#include "platform/cp866.h"
#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/translation.h"
#include "task/decimal.h"

namespace {
// Holds code page 866 whatever the file's encoding. append does not measure the room left, so a
// row and its CR LF must fit in 256 bytes.
struct Line {
  char text[256];
  size_t length = 0;
};

void append(Line& line, const char* text, size_t length) {
  std::memcpy(line.text + line.length, text, length);
  line.length += length;
}

// A literal of the report's layout, its length known from its type.
template <size_t N>
void append(Line& line, const char (&text)[N]) {
  // N counts the literal's terminating zero, which must not reach the file.
  append(line, text, N - 1);
}

template <size_t N>
void append(Line& line, const Cp866Text<N>& text) {
  append(line, text.bytes, text.length);
}

// Division yields the lowest digit first, so 120 is stored as 0, 2, 1 and copied backwards; the do
// loop gives 0 its one digit.
void append_index(Line& line, int index) {
  char digits[12];
  int count = 0;
  // Negated as unsigned, since the lowest int has no positive counterpart.
  unsigned magnitude = index < 0 ? 0u - static_cast<unsigned>(index) : static_cast<unsigned>(index);
  do digits[count++] = static_cast<char>('0' + magnitude % 10);
  while ((magnitude /= 10) != 0);
  if (index < 0) line.text[line.length++] = '-';
  while (count > 0) line.text[line.length++] = digits[--count];
}

// Six is the least width, not a limit: 0.5 with 2 decimals gets two blanks before 0.50, while
// -100.00 takes seven characters and moves the rest of the row.
void append_real(Line& line, Real value, int decimals) {
  line.length += format_fixed(value, 6, decimals, line.text + line.length);
}

// One line of the report, checked at once: code page 866 with CR LF, or UTF-8 with LF.
void write_line(OutputFile& results, Line& line) {
  if (results.utf8) {
    // A code page 866 character needs at most three bytes in UTF-8; the extra two leave room for
    // the line feed.
    char utf8[3 * sizeof line.text + 2];
    size_t length = cp866_text_to_utf8(line.text, line.length, utf8, sizeof utf8);
    utf8[length++] = '\n';
    output_write(results, utf8, length);
  } else {
    append(line, "\r\n");
    output_write(results, line.text, line.length);
  }
  if (results.error != 0)
    runtime_error(results.error, PLACE_WRITE_LINE, describe_output_failure(results));
}

template <size_t N>
void write_text_line(OutputFile& results, const Cp866Text<N>& text) {
  Line line;
  append(line, text);
  write_line(results, line);
}

void write_empty_line(OutputFile& results) {
  Line line;
  write_line(results, line);
}
}  // namespace

// Works from the values now_at copied, because run_task's arrays are gone when finish asks the
// messages for the stage.
std::string ResultsRows::describe_stage(const Messages::Stage& at, int error,
                                        const std::string& fault) {
  // The abscissae told: X[index - 1], X[index] and, at a node, X[index + 1]; stored reals, so
  // each is stored again exactly as it was.
  Real X[3];
  for (int k = 0; k < 3; ++k) X[k] = store(Extended(at.values[k]));
  auto name = [&](int k) { return "X[" + std::to_string(at.index - 1 + k) + "]"; };
  auto value = [&](int k) {
    char text[FORMAT_FIXED_MAX];
    size_t length = format_significant(X[k], 11, text);
    return std::string(text, length);
  };
  auto named = [&](int k) { return name(k) + " = " + value(k); };
  std::string i = std::to_string(at.index);
  std::string where;
  // How many abscissae the search for equal neighbours covers: 3 in the sweep makes two pairs, 2
  // makes the interval's one, 0 skips the search.
  int nodes = 2;
  switch (at.stage) {
    case SWEEP:
      where = filled(tr("at node %s (between %s, %s and %s), solving for the coefficients c"),
                     {i, named(0), named(1), named(2)});
      nodes = 3;
      break;
    case BACK_SUBSTITUTION:
      where = filled(tr("at node %s (%s), in the back substitution for the coefficients c"),
                     {i, named(1)});
      nodes = 0;
      break;
    case COEFFICIENTS:
      where = filled(tr("in the coefficients of interval %s (from %s to %s)"), {i, named(0), named(1)});
      break;
    case MIDPOINT:
      where = filled(tr("at the midpoint of interval %s (from %s to %s)"), {i, named(0), named(1)});
      break;
    default:
      return {};
  }
  // Equal neighbours explain only these two errors; others keep the plain wording. The first equal
  // pair wins: in the sweep at node 1 with abscissae 0, 1, 1, the pair X[0], X[1] differs and
  // X[1], X[2] is named.
  if (error == RUNTIME_DIVISION_BY_ZERO || error == RUNTIME_INVALID_FLOATING_OPERATION)
    for (int k = 0; k + 1 < nodes; ++k)
      if (Extended(X[k]) == Extended(X[k + 1]))
        return filled(tr("%s = %s = %s: two nodes with one abscissa, %s"),
                      {name(k), name(k + 1), value(k), where});
  return filled(tr("%s, %s"), {fault, where});
}

void write_title_lines(OutputFile& results) {
  static constexpr Cp866Text TITLE("       Исходные данные по задаче");
  write_text_line(results, TITLE);
  write_empty_line(results);
}

void write_node_row(OutputFile& results, int k, Real x, Real f) {
  Line line;
  append(line, "     X[");
  append_index(line, k);
  append(line, "]=");
  append_real(line, x, 2);
  append(line, "  F[");
  append_index(line, k);
  append(line, "]=");
  append_real(line, f, 2);
  write_line(results, line);
}

void write_coefficient_heading(OutputFile& results) {
  static constexpr Cp866Text HEADING("            Коэффициенты сплайнов");
  write_empty_line(results);
  write_text_line(results, HEADING);
  write_empty_line(results);
}

// The blanks after the equals signs differ on purpose of layout: one for A, none for b, two for c
// and d. Evening them out would change the file, which the tests compare byte for byte.
void write_coefficient_row(OutputFile& results, int i, Real A, Real b, Real c, Real d) {
  Line line;
  append(line, "A[");
  append_index(line, i);
  append(line, "]= ");
  append_real(line, A, 3);
  append(line, "  b[");
  append_index(line, i);
  append(line, "]=");
  append_real(line, b, 3);
  append(line, "  c[");
  append_index(line, i);
  append(line, "]=  ");
  append_real(line, c, 3);
  append(line, "  d[");
  append_index(line, i);
  append(line, "]=  ");
  append_real(line, d, 3);
  write_line(results, line);
}

void write_midpoint_heading(OutputFile& results) {
  static constexpr Cp866Text HEADING("                         Значения функции в узлах");
  write_empty_line(results);
  write_text_line(results, HEADING);
  write_empty_line(results);
}

// The derivative's text ends at its equals sign, so only the width of six separates the number
// from it; a wider number follows directly.
void write_midpoint_row(OutputFile& results, Real m, Real value, Real derivative) {
  static constexpr Cp866Text AT_X(" При x = ");
  static constexpr Cp866Text VALUE(" значение функции =  ");
  static constexpr Cp866Text DERIVATIVE(" значение производной =");
  Line line;
  append(line, AT_X);
  append_real(line, m, 2);
  append(line, VALUE);
  append_real(line, value, 3);
  append(line, DERIVATIVE);
  append_real(line, derivative, 3);
  write_line(results, line);
}
