/*
 * Compares the report with expected text byte for byte, blanks and line endings included. One test
 * first pins the Russian letters to their bytes, since the other expected texts are converted by
 * the cp866 helper. The rest check whole reports for two, one and no nodes, made by report_for in
 * the run's order, and then single rows with wide indices and numbers.
 */
#include "task/results_file.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "spline/spline.h"
#include "tests/test_support.h"

namespace {

// The results file's fixed texts (Cp866Text) and the program's run-time conversion give every
// Russian letter the byte code page 866 lays it out at, as the tests' own texts (cp866) do.
TEST(ResultsFile, RussianLettersAreCodePage866) {
  static constexpr char UTF8[] =
      "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  static constexpr Cp866Text LETTERS(UTF8);
  std::string layout;  // А..Е Ё Ж..Я, а..е ё ж..п р..я
  for (int byte = 0x80; byte <= 0x85; ++byte) layout += static_cast<char>(byte);
  layout += '\xF0';
  for (int byte = 0x86; byte <= 0x9F; ++byte) layout += static_cast<char>(byte);
  for (int byte = 0xA0; byte <= 0xA5; ++byte) layout += static_cast<char>(byte);
  layout += '\xF1';
  for (int byte = 0xA6; byte <= 0xAF; ++byte) layout += static_cast<char>(byte);
  // The lower-case letters are split: B0 to DF hold shading and box-drawing characters in code
  // page 866, so р continues at E0 and not right after п at AF.
  for (int byte = 0xE0; byte <= 0xEF; ++byte) layout += static_cast<char>(byte);
  EXPECT_EQ(std::string(LETTERS.bytes, LETTERS.length), layout);
  EXPECT_EQ(cp866(UTF8), layout);
  std::string converted;
  // Unicode keeps А to я in one unbroken range that leaves out Ё and ё, so these two are converted
  // separately, at their places in the alphabet.
  for (char32_t letter = 0x410; letter <= 0x44F; ++letter) {
    converted += static_cast<char>(cp866_from_unicode(letter));
    if (letter == 0x415) converted += static_cast<char>(cp866_from_unicode(U'Ё'));  // after Е
    if (letter == 0x435) converted += static_cast<char>(cp866_from_unicode(U'ё'));  // after е
  }
  EXPECT_EQ(converted, layout);
}

// The last line gets its CR LF too, as write_line ends each line of the report.
std::string lines(std::initializer_list<const char*> utf8_lines) {
  std::string text;
  for (const char* line : utf8_lines) text += cp866(line) + "\r\n";
  return text;
}

struct Node {
  long double x, f;
};

// The whole file as the run writes it: loading's lines, then build_spline's.
template <size_t N>
std::string report_for(const Node (&nodes)[N], int16_t n) {
  // n is the last node's index, not a count: 1 loads two nodes, 0 loads one and -1 none. The nodes
  // array must hold at least n + 1 entries.
  Real X[MAX_NODES];
  Real F[MAX_NODES];
  Real c[MAX_NODES];
  TempResults results;
  write_title_lines(results.file);
  for (int k = 0; k <= n; ++k) {
    X[k] = store(nodes[k].x);
    F[k] = store(nodes[k].f);
    write_node_row(results.file, k, X[k], F[k]);
  }
  write_coefficient_heading(results.file);
  Messages messages;
  // The rows keep references to the file and the messages, so both must outlive them.
  ResultsRows rows(results.file, messages);
  build_spline(n, X, F, c, rows);
  return results.finish();
}

// Two nodes make one interval, hence one coefficient row and one midpoint row. The slope is (1 -
// 0) / (1 - 0) = 1, and the midpoint 0.5 has the value 0.5.
TEST(ResultsFile, CompleteFileForAStraightLine) {
  const Node nodes[] = {{0, 0}, {1, 1}};
  const std::string expected = lines({
      "       Исходные данные по задаче",
      "",
      "     X[0]=  0.00  F[0]=  0.00",
      "     X[1]=  1.00  F[1]=  1.00",
      "",
      "            Коэффициенты сплайнов",
      "",
      "A[1]=  0.000  b[1]= 1.000  c[1]=   0.000  d[1]=   0.000",
      "",
      "                         Значения функции в узлах",
      "",
      " При x =   0.50 значение функции =   0.500 значение производной = 1.000",
  });
  EXPECT_EQ(report_for(nodes, 1), expected);
}

// The title and its empty line, then two headings of three lines each, make eight. The array's one
// node is there only because an array cannot be empty; with n at -1 it is not read.
TEST(ResultsFile, NoNodeGivesEightLines) {
  const Node nodes[] = {{0, 0}};
  const std::string expected = lines({
      "       Исходные данные по задаче",
      "",
      "",
      "            Коэффициенты сплайнов",
      "",
      "",
      "                         Значения функции в узлах",
      "",
  });
  EXPECT_EQ(report_for(nodes, -1), expected);
}

TEST(ResultsFile, OneNodeGivesNineLines) {
  const Node nodes[] = {{-3.5L, 1e3L}};
  const std::string expected = lines({
      "       Исходные данные по задаче",
      "",
      "     X[0]= -3.50  F[0]=1000.00",
      "",
      "            Коэффициенты сплайнов",
      "",
      "",
      "                         Значения функции в узлах",
      "",
  });
  EXPECT_EQ(report_for(nodes, 0), expected);
}

// Indices of 10 and 100 widen their rows; nothing is padded to keep the columns.
TEST(ResultsFile, RowsGrowWithTheirIndexAndWideNumbers) {
  TempResults results;
  write_node_row(results.file, 10, store(1), store(-100));
  write_node_row(results.file, 100, store(0.5L), store(-99.994L));
  // Both signs of 0.0009765625 round at three decimals to 0.001 in size, and the minus sign is
  // kept.
  write_coefficient_row(results.file, 100, store(100), store(-10), store(0.0009765625L), store(-0.0009765625L));
  // The tie -0.125 rounds away from zero to -0.13, and 99.9995 carries over into 100.000. The last
  // number shows what a stored real keeps of -1e36: the digits drift from the exact power of ten,
  // and zeros fill the places after the eighteenth.
  write_midpoint_row(results.file, store(-0.125L), store(99.9995L), store(-1e36L));
  EXPECT_EQ(results.finish(),
            lines({
                "     X[10]=  1.00  F[10]=-100.00",
                "     X[100]=  0.50  F[100]=-99.99",
                "A[100]= 100.000  b[100]=-10.000  c[100]=   0.001  d[100]=  -0.001",
                " При x =  -0.13 значение функции =  100.000 значение производной ="
                "-999999999999966543000000000000000000.000",
            }));
}

}  // namespace
