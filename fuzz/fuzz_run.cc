// The computing run (compute_from_bytes) on arbitrary bytes as the input data file:
//   - its end is one of the run's ends: 0, 8, or the run-time errors 2..5, 100, 101, 106, 200,
//     205, 207, each with its line on standard output (for the errors the data can cause at its
//     place) and a diagnostic on standard error that names the error;
//   - a second run on the same bytes gives the same results bytes, exit code and messages;
//   - the results file is whole CR LF lines in the report's order: the title, node rows
//     0, 1, ..., and past loading the coefficient heading, rows A[1], A[2], ..., the midpoint
//     heading and its rows; after a normal end n + 1 node rows, n coefficient and n midpoint rows;
//   - standard error holds the too-many-nodes message after an end with 8 and nowhere else, and
//     then the line of the 102nd node.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/limits.h"
#include "task/computing_run.h"

namespace {
std::string describe(const ComputingRun& run) {
  return "end " + std::to_string(run.exit_code) + " (" + escaped(run.standard_output) + " " +
         escaped(run.standard_error) + ")";
}

bool same_end(const ComputingRun& a, const ComputingRun& b) {
  return a.exit_code == b.exit_code && a.standard_output == b.standard_output &&
         a.standard_error == b.standard_error;
}

// The place of the run-time error line on standard output, PLACE_NONE without one; -1 when the
// output is something else.
long place_of(const std::string& output) {
  if (output.empty()) return PLACE_NONE;
  unsigned code = 0, segment = 0, offset = 0;
  char stop = 0;
  if (output.size() != 33 || output.substr(31) != "\r\n" ||
      std::sscanf(output.c_str(), "Runtime error %3u at %4X:%4X%c", &code, &segment, &offset,
                  &stop) != 4 ||
      stop != '.')
    return -1;
  return static_cast<long>(segment << 16 | offset);
}

std::vector<std::string> split_lines(const std::string& text, bool& whole) {
  std::vector<std::string> lines;
  whole = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      whole = false;
      break;
    }
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) whole = false;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

bool starts_with_index(const std::string& line, const std::string& prefix, int index) {
  return line.starts_with(prefix + std::to_string(index) + "]=");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input_data = data;
  fuzz_input_size = size;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const ComputingRun run = compute_from_bytes(bytes);
  const ComputingRun again = compute_from_bytes(bytes);
  const std::string why = describe(run);
  FUZZ_CHECK(run.results == again.results && same_end(run, again),
             "two runs on the same bytes differ:\n  first:  " + why + " \"" +
                 escaped(run.results) + "\"\n  second: " + describe(again) + " \"" +
                 escaped(again.results) + "\"");

  const int code = run.exit_code;
  const long place = place_of(run.standard_output);
  FUZZ_CHECK(place >= 0, "not a run-time error line on standard output: " + why);
  bool runtime_error = true;
  switch (code) {
    case EXIT_NORMAL:
    case EXIT_TOO_MANY_NODES:
      runtime_error = false;
      FUZZ_CHECK(place == PLACE_NONE, why);
      break;
    case RUNTIME_FILE_NOT_FOUND:
    case RUNTIME_PATH_NOT_FOUND:
    case RUNTIME_TOO_MANY_OPEN_FILES:
    case RUNTIME_ACCESS_DENIED:
    case RUNTIME_DISK_READ:
    case RUNTIME_DISK_WRITE:
      FUZZ_CHECK(place != PLACE_NONE, why);
      break;
    case RUNTIME_INVALID_NUMERIC_FORMAT:
      FUZZ_CHECK(place == PLACE_READ_NODE, why);
      break;
    case RUNTIME_DIVISION_BY_ZERO:
    case RUNTIME_INVALID_FLOATING_OPERATION:
      FUZZ_CHECK(place == PLACE_DIVISION || place == PLACE_STORE, why);
      break;
    case RUNTIME_FLOATING_OVERFLOW:
      FUZZ_CHECK(place == PLACE_STORE, why);
      break;
    default:
      FUZZ_CHECK(false, "not an end of the computing run: " + why);
  }
  if (runtime_error) {  // the last line says what ended the run, and with which number
    char number[32];
    std::snprintf(number, sizeof number, " (run-time error %03d)", code);
    const std::string& error = run.standard_error;
    FUZZ_CHECK(error.starts_with(std::string(PROGRAM_NAME) + ": ") &&
                   error.find(number) != std::string::npos && error.ends_with("\n"),
               "no diagnostic that names the error: " + why);
  }
  const bool too_many = run.standard_error.find(TOO_MANY_NODES_LINE) != std::string::npos;
  FUZZ_CHECK(too_many == (code == EXIT_TOO_MANY_NODES), "the too-many-nodes message: " + why);
  if (code == EXIT_TOO_MANY_NODES)  // and after it, where the 102nd node stands
    FUZZ_CHECK(run.standard_error.find("\n" + std::string(PROGRAM_NAME) + ": input:") !=
                       std::string::npos &&
                   run.standard_error.ends_with(": a 102nd node: at most 101 nodes are read; the "
                                                "results file holds the first 101\n"),
               "no line of the 102nd node: " + why);

  // The report's lines in their order.
  bool whole;
  const std::vector<std::string> lines = split_lines(run.results, whole);
  const std::string report = "\"" + escaped(run.results) + "\"; " + why;
  FUZZ_CHECK(whole, "not whole CR LF lines: " + report);
  FUZZ_CHECK(lines.size() >= 2 && lines[0] == cp866("       Исходные данные по задаче") &&
                 lines[1].empty(),
             "no title: " + report);
  size_t at = 2;
  int nodes = 0;
  while (at < lines.size() && starts_with_index(lines[at], "     X[", nodes)) ++at, ++nodes;
  FUZZ_CHECK(nodes <= MAX_NODES, "more than 101 node rows: " + report);
  int coefficients = -1, midpoints = -1;  // -1: no heading
  if (at < lines.size()) {
    FUZZ_CHECK(at + 3 <= lines.size() && lines[at].empty() &&
                   lines[at + 1] == cp866("            Коэффициенты сплайнов") &&
                   lines[at + 2].empty(),
               "after the node rows, line " + std::to_string(at) + ": " + report);
    at += 3;
    coefficients = 0;
    while (at < lines.size() && starts_with_index(lines[at], "A[", coefficients + 1))
      ++at, ++coefficients;
  }
  if (at < lines.size()) {
    FUZZ_CHECK(at + 3 <= lines.size() && lines[at].empty() &&
                   lines[at + 1] == cp866("                         Значения функции в узлах") &&
                   lines[at + 2].empty(),
               "after the coefficient rows, line " + std::to_string(at) + ": " + report);
    at += 3;
    midpoints = 0;
    while (at < lines.size() && lines[at].starts_with(cp866(" При x = "))) ++at, ++midpoints;
  }
  FUZZ_CHECK(at == lines.size(), "line " + std::to_string(at) + " out of order: " + report);
  const int n = nodes - 1;
  if (code == EXIT_NORMAL) {
    int intervals = n > 0 ? n : 0;
    FUZZ_CHECK(coefficients == intervals && midpoints == intervals,
               "a normal end with " + std::to_string(nodes) + " nodes, " +
                   std::to_string(coefficients) + " coefficient and " + std::to_string(midpoints) +
                   " midpoint rows: " + report);
  } else if (code == EXIT_TOO_MANY_NODES) {
    FUZZ_CHECK(nodes == MAX_NODES && coefficients == -1, "an end with 8: " + report);
  } else if (code == RUNTIME_INVALID_NUMERIC_FORMAT) {
    FUZZ_CHECK(coefficients == -1, "an end with 106 after loading: " + report);
  } else if (coefficients >= 0) {  // a fault in the natspline: its rows stop short
    FUZZ_CHECK(coefficients <= n && midpoints <= n && (coefficients < n || midpoints < n),
               "a fault after every row: " + report);
  }
  return 0;
}
