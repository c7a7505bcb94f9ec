// The computing run (compute_from_bytes) on arbitrary bytes as the input data file:
//   - its end is one of the run's ends: 0, 8, or the run-time errors 2..5, 100, 101, 106, 200,
//     205, 207, each of its kind and (for the errors the data can cause) at its place;
//   - a second run on the same bytes gives the same results bytes, end and console reports;
//   - the results file is whole CR LF lines in the report's order: the title, node rows
//     0, 1, ..., and past loading the coefficient heading, rows A[1], A[2], ..., the midpoint
//     heading and its rows; after a normal end n + 1 node rows, n coefficient and n midpoint rows;
//   - the console holds the too-many-nodes message after an end with 8 and nothing otherwise.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/limits.h"
#include "task/computing_run.h"

namespace {
std::string describe(const ComputingRun& run) {
  return "end " + std::to_string(run.end.exit_code) + " kind " + std::to_string(run.end.kind) +
         " place " + std::to_string(run.end.place) + " (" + run.end.diagnostic + ")";
}

bool same_end(const RunEnd& a, const RunEnd& b) {
  return a.kind == b.kind && a.exit_code == b.exit_code && a.place == b.place &&
         a.shown == b.shown && a.diagnostic == b.diagnostic;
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
  FUZZ_CHECK(run.results == again.results && same_end(run.end, again.end) &&
                 run.reports == again.reports,
             "two runs on the same bytes differ:\n  first:  " + why + " \"" +
                 escaped(run.results) + "\"\n  second: " + describe(again) + " \"" +
                 escaped(again.results) + "\"");

  const int code = run.end.exit_code;
  switch (code) {
    case EXIT_NORMAL:
    case EXIT_TOO_MANY_NODES:
      FUZZ_CHECK(run.end.kind == RunEnd::REPORTED, why);
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_DISK_READ:
    case ERROR_DISK_WRITE:
      FUZZ_CHECK(run.end.kind == RunEnd::RUNTIME_ERROR && run.end.place != PLACE_NONE, why);
      break;
    case ERROR_INVALID_NUMERIC_FORMAT:
      FUZZ_CHECK(run.end.kind == RunEnd::RUNTIME_ERROR && run.end.place == PLACE_READ_NODE, why);
      break;
    case ERROR_DIVISION_BY_ZERO:
    case ERROR_INVALID_FLOATING_OPERATION:
      FUZZ_CHECK(run.end.kind == RunEnd::RUNTIME_ERROR &&
                     (run.end.place == PLACE_DIVISION || run.end.place == PLACE_STORE),
                 why);
      break;
    case ERROR_FLOATING_OVERFLOW:
      FUZZ_CHECK(run.end.kind == RunEnd::RUNTIME_ERROR && run.end.place == PLACE_STORE, why);
      break;
    default:
      FUZZ_CHECK(false, "not an end of the computing run: " + why);
  }
  if (code == EXIT_TOO_MANY_NODES)
    FUZZ_CHECK(run.reports == cp866_of(TOO_MANY_NODES_LINE) + "\r\n",
               why + "; console \"" + escaped(run.reports) + "\"");
  else
    FUZZ_CHECK(run.reports.empty(), why + "; console \"" + escaped(run.reports) + "\"");

  // The report's lines in their order.
  bool whole;
  const std::vector<std::string> lines = split_lines(run.results, whole);
  const std::string report = "\"" + escaped(run.results) + "\"; " + why;
  FUZZ_CHECK(whole, "not whole CR LF lines: " + report);
  FUZZ_CHECK(lines.size() >= 2 && lines[0] == cp866_of("       Исходные данные по задаче") &&
                 lines[1].empty(),
             "no title: " + report);
  size_t at = 2;
  int nodes = 0;
  while (at < lines.size() && starts_with_index(lines[at], "     X[", nodes)) ++at, ++nodes;
  FUZZ_CHECK(nodes <= MAX_NODES, "more than 101 node rows: " + report);
  int coefficients = -1, midpoints = -1;  // -1: no heading
  if (at < lines.size()) {
    FUZZ_CHECK(at + 3 <= lines.size() && lines[at].empty() &&
                   lines[at + 1] == cp866_of("            Коэффициенты сплайнов") &&
                   lines[at + 2].empty(),
               "after the node rows, line " + std::to_string(at) + ": " + report);
    at += 3;
    coefficients = 0;
    while (at < lines.size() && starts_with_index(lines[at], "A[", coefficients + 1))
      ++at, ++coefficients;
  }
  if (at < lines.size()) {
    FUZZ_CHECK(at + 3 <= lines.size() && lines[at].empty() &&
                   lines[at + 1] == cp866_of("                         Значения функции в узлах") &&
                   lines[at + 2].empty(),
               "after the coefficient rows, line " + std::to_string(at) + ": " + report);
    at += 3;
    midpoints = 0;
    while (at < lines.size() && lines[at].starts_with(cp866_of(" При x = "))) ++at, ++midpoints;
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
  } else if (code == ERROR_INVALID_NUMERIC_FORMAT) {
    FUZZ_CHECK(coefficients == -1, "an end with 106 after loading: " + report);
  } else if (coefficients >= 0) {  // a fault in the spline: its rows stop short
    FUZZ_CHECK(coefficients <= n && midpoints <= n && (coefficients < n || midpoints < n),
               "a fault after every row: " + report);
  }
  return 0;
}
