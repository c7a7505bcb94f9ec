#include "task/loading.h"

#include <cmath>

#include "platform/run_end.h"
#include "screens/dialogue.h"
#include "task/results_file.h"

namespace {
constexpr int CTRL_Z = KEY_CTRL_Z;
constexpr size_t MAX_TOKEN = 64;
constexpr int EXPONENT_LIMIT = 4999;
constexpr int INVALID_NUMERIC_FORMAT = ERROR_INVALID_NUMERIC_FORMAT;

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

long double power_of_ten(int exponent) {
  if (exponent <= 27) {  // exact: 10^27 has 63 significant bits
    long double power = 1;
    for (int i = 0; i < exponent; ++i) power *= 10;
    return power;
  }
  return std::pow(10.0L, static_cast<long double>(exponent));
}

// The value of a whole number literal, in extended precision; false when the token is none.
bool parse_literal(const char* token, size_t length, long double& value) {
  size_t i = 0;
  bool negative = false;
  if (i < length && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  long double mantissa = 0;
  int fraction_digits = 0;
  bool seen_mantissa = false;
  while (i < length && is_digit(token[i])) {
    mantissa = mantissa * 10 + (token[i++] - '0');
    seen_mantissa = true;
  }
  if (i < length && token[i] == '.') {
    ++i;
    seen_mantissa = true;
    while (i < length && is_digit(token[i])) {
      mantissa = mantissa * 10 + (token[i++] - '0');
      ++fraction_digits;
    }
  }
  if (!seen_mantissa) return false;
  int exponent = 0;
  if (i < length && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < length && (token[i] == '+' || token[i] == '-')) exponent_negative = token[i++] == '-';
    if (i == length) return false;
    while (i < length && is_digit(token[i])) {
      exponent = exponent * 10 + (token[i++] - '0');
      if (exponent >= EXPONENT_LIMIT) return false;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != length) return false;
  int scale = exponent - fraction_digits;
  if (mantissa != 0 && scale > 0) mantissa *= power_of_ten(scale);
  if (mantissa != 0 && scale < 0) mantissa /= power_of_ten(-scale);
  if (std::isinf(mantissa)) return false;  // beyond the extended range
  value = negative ? -mantissa : mantissa;
  return true;
}

void take_name(const char* typed, size_t length, char* name, size_t& name_length) {
  name_length = length < USED_NAME_LENGTH ? length : USED_NAME_LENGTH;
  for (size_t i = 0; i < name_length; ++i) name[i] = typed[i];
}

[[noreturn]] void too_many_nodes(Console& console) {
  static constexpr Cp866Text MESSAGE(TOO_MANY_NODES_LINE);
  console_report(console, MESSAGE);
  end_run(EXIT_TOO_MANY_NODES);
}
}  // namespace

bool at_end_of_file(InputFile& file) {
  int next = input_peek(file);
  return next < 0 || next == CTRL_Z;
}

Real read_real(InputFile& file) {
  if (file.error != 0) return Real();
  int next = input_peek(file);
  while (next >= 0 && next <= 32 && next != CTRL_Z) {
    input_advance(file);
    next = input_peek(file);
  }
  if (next < 0 || next == CTRL_Z) return Real();
  char token[MAX_TOKEN];
  size_t length = 0;
  while (length < MAX_TOKEN && next > 32) {
    token[length++] = static_cast<char>(next);
    input_advance(file);
    next = input_peek(file);
  }
  long double value = 0;
  if (!parse_literal(token, length, value)) {
    file.error = INVALID_NUMERIC_FORMAT;
    return Real();
  }
  return store(value);
}

void skip_line(InputFile& file) {
  if (file.error != 0) return;
  for (int next = input_peek(file); next >= 0 && next != CTRL_Z; next = input_peek(file)) {
    input_advance(file);
    if (next == '\r') {
      if (input_peek(file) == '\n') input_advance(file);
      return;
    }
  }
}

void load_nodes(Console& console, InputFile& input, ProblemData& problem, OutputFile& results) {
  problem.n = -1;
  write_title_lines(results);
  for (;;) {
    bool at_end = at_end_of_file(input);
    check_io(input.error, PLACE_END_OF_FILE);
    if (at_end) break;
    if (problem.n == MAX_NODES - 1) too_many_nodes(console);
    problem.n = static_cast<int16_t>(problem.n + 1);
    problem.X[problem.n] = read_real(input);
    problem.F[problem.n] = read_real(input);
    skip_line(input);
    check_io(input.error, PLACE_READ_NODE);
    write_node_row(results, problem.n, problem.X[problem.n], problem.F[problem.n]);
  }
  write_coefficient_heading(results);
}

void load_files(Console& console, TextFiles& files, const char* input_name, size_t input_length,
                const char* results_name, size_t results_length, ProblemData& problem,
                OutputFile& results) {
  InputFile input;
  input_open(input, files, input_name, input_length);
  check_io(input.error, PLACE_OPEN_INPUT);
  output_create(results, files, results_name, results_length, input);
  check_io(results.error, PLACE_CREATE_RESULTS);
  load_nodes(console, input, problem, results);
  input_close(input);
  check_io(input.error, PLACE_CLOSE_INPUT);
}

void load_problem(Console& console, TextFiles& files, ProblemData& problem, OutputFile& results,
                  char results_file_name[MAX_NAME_LENGTH + 1]) {
  char input_file_name[MAX_NAME_LENGTH + 1];
  size_t input_length = 0;
  size_t results_length = 0;
  run_dialogue(console, input_file_name, input_length, results_file_name, results_length);

  char input_name[USED_NAME_LENGTH];
  char results_name[USED_NAME_LENGTH];
  size_t input_name_length;
  size_t results_name_length;
  take_name(input_file_name, input_length, input_name, input_name_length);
  take_name(results_file_name, results_length, results_name, results_name_length);
  load_files(console, files, input_name, input_name_length, results_name, results_name_length,
             problem, results);
}
