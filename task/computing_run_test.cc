#include "task/computing_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/limits.h"
#include "platform/run_end.h"

#include "tests/test_support.h"

namespace {
std::string fixture(const char* name) {
  return read_bytes(std::string(SPLINE_SOURCE_DIR) + "/tests/fixtures/" + name);
}

std::string straight_nodes(int count) {
  std::string bytes;
  for (int k = 0; k < count; ++k) bytes += std::to_string(k) + " 1\r\n";
  return bytes;
}

const std::string TITLE_LINES = cp866("       Исходные данные по задаче\r\n\r\n");
const std::string COEFFICIENT_HEADING = cp866("\r\n            Коэффициенты сплайнов\r\n\r\n");

// The run-time error line a run ends with: "Runtime error NNN at SSSS:OOOO." (empty: none).
std::string legacy_line(int code, unsigned place) {
  if (place == PLACE_NONE) return {};
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", code, place >> 16,
                place & 0xFFFF);
  return line;
}

// One process, many runs: each gives its own results bytes and its own end, and a run that ends
// early keeps the lines it wrote before the end.
TEST(ComputingRun, TableOfInputsGivesBytesAndEndsInOneProcess) {
  struct Case {
    const char* what;
    std::string input;
    int code;
    unsigned place;  // of the run-time error line; PLACE_NONE: no line
    std::string results;  // the whole file, or (when `prefix`) how it starts
    bool prefix;
  };
  const std::string two_rows = TITLE_LINES + "     X[0]=  0.00  F[0]=  0.00\r\n";
  const Case cases[] = {
      {"three nodes", "0 0\r\n1 1\r\n2 0\r\n", 0, PLACE_NONE, fixture("arc.txt"),
       false},
      {"no node", "", 0, PLACE_NONE, fixture("empty.txt"), false},
      {"a comma in a number", "0 0\r\n1,5 1\r\n", 106, PLACE_READ_NODE,
       two_rows, false},
      {"two equal abscissae", "0 0\r\n0 1\r\n1 2\r\n", 200,
       PLACE_DIVISION,
       two_rows + "     X[1]=  0.00  F[1]=  1.00\r\n     X[2]=  1.00  F[2]=  2.00\r\n" +
           COEFFICIENT_HEADING,
       false},
      {"a number beyond storage", "0 0\r\n1 2e40\r\n", 205, PLACE_STORE,
       two_rows, false},
      {"two equal nodes: 0/0", "1 2\r\n1 2\r\n", 207, PLACE_DIVISION,
       TITLE_LINES + "     X[0]=  1.00  F[0]=  2.00\r\n     X[1]=  1.00  F[1]=  2.00\r\n" +
           COEFFICIENT_HEADING,
       false},
      {"a 102nd node", straight_nodes(102), EXIT_TOO_MANY_NODES, PLACE_NONE,
       TITLE_LINES + "     X[0]=  0.00  F[0]=  1.00\r\n", true},
  };
  for (const Case& c : cases) {
    ComputingRun run = compute_from_bytes(c.input);
    EXPECT_EQ(run.exit_code, c.code) << c.what;
    EXPECT_EQ(run.standard_output, legacy_line(c.code, c.place)) << c.what;
    EXPECT_EQ(run.standard_error.empty(), c.code == 0) << c.what << ": " << run.standard_error;
    if (c.prefix)
      EXPECT_TRUE(run.results.starts_with(c.results)) << c.what << ":\n" << run.results;
    else
      EXPECT_EQ(run.results, c.results) << c.what;
    // The same input gives the same bytes and end again: no state is left between runs.
    ComputingRun again = compute_from_bytes(c.input);
    EXPECT_EQ(again.results, run.results) << c.what;
    EXPECT_EQ(again.exit_code, run.exit_code) << c.what;
    EXPECT_EQ(again.standard_error, run.standard_error) << c.what;
  }
}

// What the run says on standard error is the program's: the node and the stage of a fault in the
// spline, the file and the place of a bad number, the Russian message of too many nodes.
TEST(ComputingRun, SaysWhatTheProgramSays) {
  EXPECT_EQ(compute_from_bytes("0 0\n0 1\n1 0\n").standard_error,
            "natspline: at node 1 (between X[0], X[1] and X[2]), solving for the coefficients c "
            "(run-time error 200)\n");
  EXPECT_EQ(compute_from_bytes("0 0\n1 2e40\n").standard_error,
            "natspline: input:2:3: '2e40' is too large for a stored real (run-time error 205)\n");
  ComputingRun run = compute_from_bytes(straight_nodes(102));
  EXPECT_EQ(run.exit_code, EXIT_TOO_MANY_NODES);
  EXPECT_TRUE(run.results.ends_with("     X[100]=100.00  F[100]=  1.00\r\n"));
  EXPECT_EQ(run.results.find("X[101]"), std::string::npos);
  EXPECT_EQ(run.standard_error,
            "Слишком много узлов: в файле исходных данных их больше 101. Расчет прерван.\n");
}
}  // namespace
