#include "task/loading.h"

#include <cmath>
#include <string>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

#include "task/results_file.h"
#include "tests/test_support.h"

namespace {

// What is left unread in the file.
std::string rest_of(InputFile& file) {
  std::string rest;
  for (int next = input_peek(file); next >= 0; next = input_peek(file)) {
    rest.push_back(static_cast<char>(next));
    input_advance(file);
  }
  return rest;
}

// A literal's bytes, the NULs in it included.
template <size_t N>
std::string with_nuls(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

TEST(ReadReal, NumbersTooLargeForStorageEndTheRunWith205) {
  for (const char* token : {"2e40", "1e39", "-1.7015e38", "1e4000", "1e4932"}) {
    TempInput input(std::string(token) + "\r\n");
    EXPECT_RUNTIME_ERROR((void)read_real(input.file), 205);
  }
}

// After an invalid token the rest of the node's reading does nothing: the next read yields 0 without
// consuming, and the line skip stays where it is.
TEST(ReadReal, AfterAnInvalidTokenTheRestOfTheNodeDoesNothing) {
  TempInput input("1,5 2 3\r\n4 5\r\n");
  EXPECT_EQ(read_real(input.file).value(), 0);
  EXPECT_EQ(input.file.error, 106);
  EXPECT_EQ(read_real(input.file).value(), 0);
  skip_line(input.file);
  EXPECT_EQ(input.file.error, 106);
  EXPECT_EQ(rest_of(input.file), " 2 3\r\n4 5\r\n");
}

// What a token that is no number says, with its line and column: how to mend it where the bytes
// show a usual cause (a comma for the decimal point, a byte-order mark, a comment or heading).
TEST(ReadReal, SaysWhyATokenIsNoNumber) {
  const std::string comma = ": the decimal mark is a point (printf, awk and seq write commas in a "
                            "Russian locale; run them with LC_NUMERIC=C)";
  const std::string separator = ": the numbers of a line are separated by blanks, not commas";
  const std::string utf16 = ": save it as plain text (UTF-8 or ASCII), the numbers separated by "
                            "spaces or tabs";
  const std::string header = ": the file has no comment or header lines (every line is a node: "
                             "x and f(x))";
  struct Case {
    std::string bytes;
    std::string detail;
  };
  const Case cases[] = {
      {"0,5 1\r\n", "1:1: '0,5' is not a number" + comma},
      {"0 0\r\n1 -2,5e3\r\n", "2:3: '-2,5e3' is not a number" + comma},
      {"0 0\r\n,5 1\r\n", "2:1: ',5' is not a number" + comma},
      {"1, 2\r\n", "1:1: '1,' is not a number" + separator},
      {"1,2,3\r\n", "1:1: '1,2,3' is not a number" + separator},
      {"1,x 2\r\n", "1:1: '1,x' is not a number" + separator},
      {"\xEF\xBB\xBF" "0 1\r\n1 2\r\n",
       "1:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF): save it without one"},
      {"\xEF\xBB\xBF\r\n0 1\r\n",
       "1:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF): save it without one"},
      {"0 1\r\n\xEF\xBB\xBF" "1 2\r\n", "2:1: '\xEF\xBB\xBF" "1' is not a number"},
      {with_nuls("\xFF\xFE" "0\0 \0" "1\0\r\0\n\0"),
       "1:1: the file is UTF-16 text (it begins with the bytes FF FE)" + utf16},
      {with_nuls("\xFE\xFF\0" "0\0 \0" "1\0\r\0\n"),
       "1:1: the file is UTF-16 text (it begins with the bytes FE FF)" + utf16},
      {with_nuls("0\0 \0" "1\0\r\0\n\0" "x\0 \0" "5\0"),
       "3:2: the file holds NUL bytes, as UTF-16 text does" + utf16},
      {"0;1\r\n", "1:1: '0;1' is not a number: the numbers of a line are separated by blanks "
                  "(spaces or tabs), not semicolons"},
      {"# x f(x)\r\n0 1\r\n", "1:1: '#' is not a number" + header},
      {"x f\r\n0 1\r\n", "1:1: 'x' is not a number" + header},
      {"0 0\r\n1 Infinity\r\n", "2:3: 'Infinity' is not a number" + header},
      {"1 2\r\n3 5..\r\n", "2:3: '5..' is not a number"},
      {"1 2\r\n-x 5\r\n", "2:1: '-x' is not a number"},
      {"1e 2\r\n", "1:1: '1e' is not a number"},
  };
  for (const Case& c : cases) {
    TempInput input(c.bytes);
    for (int i = 0; i < 8 && input.file.error == 0; ++i) (void)read_real(input.file);
    EXPECT_EQ(input.file.error, 106) << c.bytes;
    EXPECT_EQ(shown_message(input.file.detail), c.detail) << c.bytes;
  }
  // In the points of --eval every line is an abscissa.
  TempInput points("0.5\r\nx\r\n");
  (void)read_real(points.file, "a point: its x");
  (void)read_real(points.file, "a point: its x");
  EXPECT_EQ(shown_message(points.file.detail), "2:1: 'x' is not a number: the file has no comment or header "
                                "lines (every line is a point: its x)");
}

// A run of more than 64 characters is split: the 65th begins the next token.
TEST(ReadReal, LongRunsAreSplitAfter64Characters) {
  {
    TempInput input(std::string(63, '0') + "1" + "25\r\n");
    EXPECT_EQ(read_real(input.file).value(), 1);
    EXPECT_EQ(read_real(input.file).value(), 25);
    EXPECT_EQ(input.file.error, 0);
  }
  {
    TempInput input(std::string(64, '0') + "e5");
    EXPECT_EQ(read_real(input.file).value(), 0);
    EXPECT_EQ(input.file.error, 0);
    read_real(input.file);
    EXPECT_EQ(input.file.error, 106);
  }
  {  // exactly 64 characters make one token
    TempInput input(std::string(61, '0') + "2.5 3");
    EXPECT_EQ(read_real(input.file).value(), 2.5L);
    EXPECT_EQ(read_real(input.file).value(), 3);
  }
  {  // 65: the last one is left over
    TempInput input(std::string(62, '0') + "2.5 3");
    EXPECT_EQ(read_real(input.file).value(), 2);
    EXPECT_EQ(read_real(input.file).value(), 5);
    EXPECT_EQ(read_real(input.file).value(), 3);
  }
}

// Tokens are taken from the read buffer a run at a time: across the buffer's ends (every offset
// of a 4096-byte read among these lines of growing length) each number, the line and column after
// it, and the place named for a faulty token are those of the reading byte by byte.
TEST(ReadReal, TokensAcrossTheReadBufferKeepValuesAndPlaces) {
  std::string text;
  std::vector<long double> values;
  for (int k = 0; text.size() < 3 * 4096; ++k) {
    std::string digits = std::to_string(k * 7919 % 100000);
    text += std::string(static_cast<size_t>(k % 5), ' ') + digits + "." + std::to_string(k % 97) +
            (k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\n" : "\r");
    values.push_back(std::stold(digits + "." + std::to_string(k % 97)));
  }
  TempInput input(text + "12\xB0x5\n");
  long line = 1;
  for (long double value : values) {
    Real read = read_real(input.file);
    ASSERT_EQ(input.file.error, 0);
    ASSERT_EQ(read.value(), store(value).value());
    ASSERT_EQ(input.file.line, line);  // the token ends before its line's end
    skip_line(input.file);
    ++line;
  }
  read_real(input.file);
  EXPECT_EQ(input.file.error, 106);
  EXPECT_EQ(input.file.detail.rfind(std::to_string(line) + ":1: '", 0), 0u) << input.file.detail;
  EXPECT_EQ(input.file.line, line);
  EXPECT_EQ(input.file.column, 6);  // after the 5 bytes of the token
}

// Every character of code 32 or less is skipped, line ends included; Ctrl-Z stops the search and
// the end of the data yields 0 without error.
TEST(ReadReal, SkippingAndTheEndOfTheData) {
  struct Case {
    const char* bytes;
    long double expected;
    const char* rest;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"   \r\n\t ", 0, ""},
      {"\x01\x0C\t\n\r7 8", 7, " 8"},
      {"  \x1A 5", 0, "\x1A 5"},
      {"12\x1A""5", 12, "\x1A""5"},
      {"-3\r\n", -3, "\r\n"},
  };
  for (const Case& c : cases) {
    TempInput input(c.bytes);
    EXPECT_EQ(read_real(input.file).value(), c.expected) << c.bytes;
    EXPECT_EQ(input.file.error, 0);
    EXPECT_EQ(rest_of(input.file), c.rest) << c.bytes;
  }
}

TEST(AtEndOfFile, OnlyNoCharacterOrCtrlZ) {
  struct Case {
    const char* bytes;
    bool at_end;
  };
  const Case cases[] = {
      {"", true}, {"\x1A", true}, {"\x1A""1 2\r\n", true},
      {" ", false}, {"\r\n", false}, {"\n", false}, {"\t", false}, {"1", false},
  };
  for (const Case& c : cases) {
    TempInput input(c.bytes);
    EXPECT_EQ(at_end_of_file(input.file), c.at_end) << "bytes: " << c.bytes;
    EXPECT_EQ(rest_of(input.file), c.bytes) << "nothing is consumed";
  }
}

// A line ends at LF, at CR LF or at a lone CR; Ctrl-Z is left unread.
TEST(SkipLine, LineEnds) {
  struct Case {
    const char* bytes;
    const char* rest;
  };
  const Case cases[] = {
      {"3 4\r\nrest", "rest"},
      {"3 4\rrest", "rest"},
      {"3\nrest\r\nnext", "rest\r\nnext"},
      {"3\r\r\nrest", "\r\nrest"},
      {"3\r\n\nrest", "\nrest"},
      {"\r\nrest", "rest"},
      {"3 4\x1A\r\nrest", "\x1A\r\nrest"},
      {"3 4", ""},
      {"0 0\n1 1\n2 2\n", "1 1\n2 2\n"},
  };
  for (const Case& c : cases) {
    TempInput input(c.bytes);
    skip_line(input.file);
    EXPECT_EQ(input.file.error, 0);
    EXPECT_EQ(rest_of(input.file), c.rest) << "bytes: " << c.bytes;
  }
}

struct Loaded {
  std::string warnings;
  std::string path;
  int n;
  std::vector<std::pair<long double, long double>> nodes;
  std::string results;
};

// The whole of loading, with the dialogue answered by the script: Enter, the two names.
Loaded load(const std::string& input_bytes) {
  TempInput input(input_bytes);  // only for its file; load_problem opens it again by name
  const std::string results_path = make_temp_path();
  ScriptedConsole console({"", input.path, results_path});
  Messages later;
  ProblemData problem;
  OutputFile results;
  char results_file_name[MAX_NAME_LENGTH + 1];
  load_problem(console, test_files(), problem, results, results_file_name, PictureFiles{}, later);
  output_close(results);
  Loaded loaded;
  loaded.warnings = later.text();
  loaded.path = input.path;
  loaded.n = problem.n;
  for (int k = 0; k <= problem.n; ++k)
    loaded.nodes.emplace_back(problem.X[k].value(), problem.F[k].value());
  loaded.results = read_bytes(results_path);
  unlink(results_path.c_str());
  return loaded;
}

using Nodes = std::vector<std::pair<long double, long double>>;

TEST(LoadProblem, NodesFromTheLinesOfTheFile) {
  struct Case {
    const char* what;
    const char* bytes;
    Nodes nodes;
  };
  const Case cases[] = {
      {"CR LF lines", "0 1\r\n1.5 2.25\r\n3 -0.75\r\n", {{0, 1}, {1.5L, 2.25L}, {3, -0.75L}}},
      {"empty file", "", {}},
      {"Ctrl-Z first", "\x1A""1 2\r\n", {}},
      {"last line without a line end", "0 0\r\n1 1", {{0, 0}, {1, 1}}},
      {"Ctrl-Z after the last line end", "0 0\r\n1 1\r\n\x1A""5 5\r\n", {{0, 0}, {1, 1}}},
      {"Ctrl-Z inside a line", "0 0\r\n1 1\x1A""5 5\r\n", {{0, 0}, {1, 1}}},
      {"CR alone ends a line", "0 0\r1 1\r", {{0, 0}, {1, 1}}},
      {"tabs and blanks", "\t0\t\t1  \r\n  2 3\r\n", {{0, 1}, {2, 3}}},
      {"an empty line after the last node adds no node", "0 1\r\n1 2\r\n\r\n", {{0, 1}, {1, 2}}},
      {"a line of blanks after the last node adds no node", "0 1\r\n \t \r\n", {{0, 1}}},
      {"blanks at the very end add no node", "0 1\r\n   ", {{0, 1}}},
      {"empty lines between nodes change nothing", "0 1\r\n\r\n\r\n1 2\r\n", {{0, 1}, {1, 2}}},
      {"a third number is ignored", "1 2 3\r\n4 5\r\n", {{1, 2}, {4, 5}}},
      {"a single number takes F from the next line", "1\r\n2 3\r\n4 5\r\n", {{1, 2}, {4, 5}}},
      {"a node over a bare LF", "1\n2\r\n", {{1, 2}}},
      {"bare LF line ends", "0 0\n1 1\n2 2\n", {{0, 0}, {1, 1}, {2, 2}}},
      {"a single number at the end: F is 0", "0 1\r\n5", {{0, 1}, {5, 0}}},
  };
  for (const Case& c : cases) {
    Loaded loaded = load(c.bytes);
    EXPECT_EQ(loaded.n, static_cast<int>(c.nodes.size()) - 1) << c.what;
    EXPECT_EQ(loaded.nodes, c.nodes) << c.what;
    // The same file written with bare LF line ends gives the same nodes.
    std::string lf;
    for (const char* b = c.bytes; *b != '\0'; ++b)
      if (!(b[0] == '\r' && b[1] == '\n')) lf += *b;
    if (lf == c.bytes) continue;
    Loaded again = load(lf);
    EXPECT_EQ(again.nodes, c.nodes) << c.what << ", with LF line ends";
  }
}

// A node whose F stands on the next line, or is missing at the end of the data, is loaded as
// always, with one warning for the run naming the first line where it happened.
TEST(LoadProblem, OneNumberOnALineIsWarnedOnce) {
  struct Case {
    const char* bytes;
    const char* warning;  // after "natspline: warning: FILE:"
  };
  const Case cases[] = {
      {"0 1\r\n2\r\n3\r\n4\r\n5\r\n", "2: node 1 takes its value F from the next line"},
      {"0 1\r\n5", "2: node 1 has no value: F is 0 (the data ended after its x)"},
      {"0 1\r\n5\r\n\r\n", "2: node 1 has no value: F is 0 (the data ended after its x)"},
      {"0 1\r\n2 3\r\n", nullptr},
  };
  for (const Case& c : cases) {
    Loaded loaded = load(c.bytes);
    std::string expected =
        c.warning == nullptr ? "" : "natspline: warning: " + loaded.path + ":" + c.warning + "\n";
    EXPECT_EQ(loaded.warnings, expected) << c.bytes;
  }
}

// Every node is echoed right after it is read; the heading of the coefficients follows.
TEST(LoadProblem, EchoesTheNodesIntoTheResultsFile) {
  Loaded loaded = load("0 1\r\n-1.5 2.25\r\n\r\n");
  EXPECT_EQ(loaded.results, cp866("       Исходные данные по задаче\r\n"
                                   "\r\n"
                                   "     X[0]=  0.00  F[0]=  1.00\r\n"
                                   "     X[1]= -1.50  F[1]=  2.25\r\n"
                                   "\r\n"
                                   "            Коэффициенты сплайнов\r\n"
                                   "\r\n"));
}

// The run ends inside loading: the node being read is not echoed, the earlier rows are on disk.
TEST(LoadProblem, AFaultyNumberEndsTheRunAfterTheRowsBeforeIt) {
  struct Case {
    const char* bytes;
    int code;
  };
  const Case cases[] = {
      {"1 2\r\n3 x\r\n5 6\r\n", 106},
      {"1 2\r\n3,5 1\r\n", 106},
      {"1 2\r\n3 2e40\r\n", 205},
  };
  for (const Case& c : cases) {
    TempInput input(c.bytes);
    const std::string results_path = make_temp_path();
    EXPECT_RUNTIME_ERROR(
        {
          ScriptedConsole console({"", input.path, results_path});
  Messages later;
          ProblemData problem;
          OutputFile results;
          char results_file_name[MAX_NAME_LENGTH + 1];
          load_problem(console, test_files(), problem, results, results_file_name, PictureFiles{}, later);
        },
        c.code);
    EXPECT_EQ(read_bytes(results_path), cp866("       Исходные данные по задаче\r\n"
                                              "\r\n"
                                              "     X[0]=  1.00  F[0]=  2.00\r\n"))
        << c.bytes;
    unlink(results_path.c_str());
  }
}

// Nothing is stored past index 100: the 102nd node ends the run with its own exit code, and the
// 101 rows before it stay in the file.
TEST(LoadProblem, MoreThan101NodesEndTheRun) {
  std::string bytes;
  for (int k = 0; k < 102; ++k) bytes += std::to_string(k) + " 1\r\n";
  TempInput input(bytes);
  const std::string results_path = make_temp_path();
  ScriptedConsole console({"", input.path, results_path});
  Messages later;
  RunEnd end{};
  RUN_END_OF(
      {
        ProblemData problem;
        OutputFile results;
        char results_file_name[MAX_NAME_LENGTH + 1];
        load_problem(console, test_files(), problem, results, results_file_name, PictureFiles{}, later);
      },
      end);
  EXPECT_EQ(end.kind, RunEnd::REPORTED);
  EXPECT_EQ(end.exit_code, EXIT_TOO_MANY_NODES);
  EXPECT_EQ(shown_message(end.diagnostic), input.path + ":102: a 102nd node: at most 101 nodes are read; the "
                                         "results file holds the first 101");
  EXPECT_EQ(console.reports,
            std::vector<std::string>{cp866("Слишком много узлов: в файле исходных данных их больше 101. "
                                           "Расчет прерван.")});
  std::string results = read_bytes(results_path);
  EXPECT_NE(results.find("     X[100]=100.00  F[100]=  1.00\r\n"), std::string::npos);
  EXPECT_EQ(results.find("X[101]"), std::string::npos);
  EXPECT_TRUE(results.ends_with("\r\n     X[100]=100.00  F[100]=  1.00\r\n"))
      << "the last line is the row of node 100";
  unlink(results_path.c_str());
}

}  // namespace
