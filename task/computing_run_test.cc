#include "task/computing_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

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

// What the run says on standard error is the program's, one line for each end: the file, line
// and column of a bad number with how to mend a usual cause, the line of a 102nd node beside the
// Russian message, and for a fault in the spline its stage with the nodes' abscissae, two nodes of
// one abscissa named, the value a store could not keep.
TEST(ComputingRun, SaysWhatTheProgramSays) {
  const std::string comma = ": the decimal mark is a point (printf, awk and seq write commas in a "
                            "Russian locale; run them with LC_NUMERIC=C)";
  const std::string header = ": the file has no comment or header lines (every line is a node: "
                             "x and f(x))";
  const std::string too_many = std::string(TOO_MANY_NODES_LINE) + "\n";
  struct Case {
    const char* what;
    std::string input;
    int code;
    std::string standard_error;  // each line after "natspline: "
  };
  const Case cases[] = {
      {"a decimal comma", "0 0\n0,5 1\n", 106, "input:2:1: '0,5' is not a number" + comma},
      {"a comma between the numbers", "0 0\n1, 2\n", 106,
       "input:2:1: '1,' is not a number: the numbers of a line are separated by blanks, not "
       "commas"},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" "0 0\r\n1 1\r\n", 106,
       "input:1:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF): save it without "
       "one"},
      {"a comment line", "# x f\n0 0\n1 1\n", 106, "input:1:1: '#' is not a number" + header},
      {"a header line", "0 0\nx y\n", 106, "input:2:1: 'x' is not a number" + header},
      {"a number beyond storage", "0 0\n1 2e40\n", 205,
       "input:2:3: '2e40' is too large for a stored real"},
      {"two nodes of one abscissa in the sweep", "0 0\n0 1\n1 0\n", 200,
       "X[0] = X[1] = 0: two nodes with one abscissa, at node 1 (between X[0] = 0, X[1] = 0 and "
       "X[2] = 1), solving for the coefficients c"},
      {"two nodes of one abscissa further on", "0 0\n1 1\n2.5 1\n2.5 5\n", 200,
       "X[2] = X[3] = 2.5: two nodes with one abscissa, at node 2 (between X[1] = 1, X[2] = 2.5 "
       "and X[3] = 2.5), solving for the coefficients c"},
      {"two equal nodes, 0/0", "1 2\n1 2\n", 207,
       "X[0] = X[1] = 1: two nodes with one abscissa, in the coefficients of interval 1 (from "
       "X[0] = 1 to X[1] = 1)"},
      {"a zero pivot", "0 0\n1 1\n0 0\n", 200,
       "division by zero, at node 1 (between X[0] = 0, X[1] = 1 and X[2] = 0), solving for the "
       "coefficients c"},
      {"a coefficient beyond storage", "0 0\n1e-30 1e30\n1 0\n", 205,
       "-1.5e+60 is too large for a stored real, at node 1 (between X[0] = 0, X[1] = 1e-30 and "
       "X[2] = 1), solving for the coefficients c"},
      {"a slope beyond storage", "0 0\n1e-20 1e38\n", 205,
       "1e+58 is too large for a stored real, in the coefficients of interval 1 (from X[0] = 0 "
       "to X[1] = 1e-20)"},
  };
  for (const Case& c : cases) {
    ComputingRun run = compute_from_bytes(c.input);
    EXPECT_EQ(run.exit_code, c.code) << c.what;
    char number[32];
    std::snprintf(number, sizeof number, " (run-time error %03d)\n", c.code);
    EXPECT_EQ(run.standard_error, "natspline: " + c.standard_error + number) << c.what;
  }
  for (const char* gap : {"", "\n\n \n"}) {  // the line of the 102nd node, empty lines counted
    std::string input = straight_nodes(101) + gap + "101 1\n";
    ComputingRun run = compute_from_bytes(input);
    EXPECT_EQ(run.exit_code, EXIT_TOO_MANY_NODES);
    EXPECT_TRUE(run.results.ends_with("     X[100]=100.00  F[100]=  1.00\r\n"));
    EXPECT_EQ(run.results.find("X[101]"), std::string::npos);
    EXPECT_EQ(run.standard_error,
              too_many + "natspline: input:" + (*gap != '\0' ? "105" : "102") +
                  ": a 102nd node: at most 101 nodes are read; the results file holds the first "
                  "101\n");
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The sample's run on a thread of its own whose x87 unit was set to the given precision (the
// control word's bits 8-9) before the run: a thread that Windows creates starts at 53 bits.
ComputingRun run_at_precision(const std::string& input, uint16_t precision) {
  ComputingRun run;
  std::thread thread([&] {
    uint16_t control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<uint16_t>((control & ~0x0300) | precision);
    __asm__ volatile("fldcw %0" : : "m"(control));
    run = compute_from_bytes(input);
  });
  thread.join();
  return run;
}
#endif

// The run gives the same bytes whatever precision its thread started with: the numerics set
// the full extended precision for themselves. The sample's report shows three decimals, which
// hide it; nodes on a line but for 2^70 in 2^101, over widths of 3 (thirds, rounded), leave c[2]
// to the cancellation of two slopes, where 53 bits leave about 23 right.
TEST(ComputingRun, AThreadStartedAtLowerPrecisionGivesTheSameBytes) {
#if defined(__x86_64__) || defined(__i386__)
  const struct {
    const char* what;
    std::string input;
  } inputs[] = {
      {"the sample", read_bytes(std::string(SPLINE_SOURCE_DIR) + "/sample/nodes.dat")},
      {"slopes that cancel",
       "0 0\n3 1267650600228229401496703205376\n6 2535301201637050423710817714176\n"},
  };
  const struct {
    const char* what;
    uint16_t precision;
  } lower[] = {{"53 bits, a new Windows thread", 0x0200}, {"24 bits", 0x0000}};
  for (const auto& input : inputs) {
    // The reference at 64 bits, as mingw's main thread and Linux's threads start.
    const ComputingRun full = run_at_precision(input.input, 0x0300);
    ASSERT_EQ(full.exit_code, 0) << input.what << ": " << full.standard_error;
    ASSERT_NE(full.results.find("X[2]"), std::string::npos) << input.what;
    for (const auto& c : lower) {
      ComputingRun run = run_at_precision(input.input, c.precision);
      EXPECT_EQ(run.exit_code, 0) << input.what << ", " << c.what;
      EXPECT_EQ(run.results, full.results) << input.what << ", " << c.what;
    }
  }
#else
  GTEST_SKIP() << "no x87 unit on this processor";
#endif
}
}  // namespace
