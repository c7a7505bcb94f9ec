#include "task/results_file.h"

#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "spline/spline.h"
#include "platform/text_file_memory.h"
#include "task/loading.h"
#include "tests/test_support.h"

namespace {

std::string formatted(long double value, int width, int decimals) {
  char text[FORMAT_FIXED_MAX];
  size_t length = format_fixed(store(value), width, decimals, text);
  return std::string(text, length);
}

struct FormatCase {
  long double value;
  int width;
  int decimals;
  const char* expected;
};

void check_table(const FormatCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const FormatCase& c = cases[i];
    EXPECT_EQ(formatted(c.value, c.width, c.decimals), c.expected)
        << "value " << static_cast<double>(c.value) << " width " << c.width << " decimals "
        << c.decimals;
  }
}

// The report's own examples, width 6 with 2 and with 3 decimals.
TEST(FormatFixed, ExamplesOfTheReport) {
  const FormatCase cases[] = {
      {0, 6, 2, "  0.00"},          {0, 6, 3, " 0.000"},
      {1.5L, 6, 2, "  1.50"},       {1.5L, 6, 3, " 1.500"},
      {-2.25L, 6, 2, " -2.25"},     {-2.25L, 6, 3, "-2.250"},
      {0.125L, 6, 2, "  0.13"},     {0.125L, 6, 3, " 0.125"},
      {0.0625L, 6, 2, "  0.06"},    {0.0625L, 6, 3, " 0.063"},
      {-0.004L, 6, 2, " -0.00"},    {-0.004L, 6, 3, "-0.004"},
      {-12.5L, 6, 2, "-12.50"},     {-12.5L, 6, 3, "-12.500"},
      {1234.5L, 6, 2, "1234.50"},   {1234.5L, 6, 3, "1234.500"},
  };
  check_table(cases, std::size(cases));
}

// Exact halves at the first dropped digit go away from zero; carries run left through nines and
// out of the first digit, also when the value is below 1.
TEST(FormatFixed, RoundingHalvesAndCarries) {
  const FormatCase cases[] = {
      {-0.125L, 6, 2, " -0.13"},
      {0.375L, 6, 2, "  0.38"},      // 3/8: an exact half again
      {-0.0625L, 6, 3, "-0.063"},
      {0.5L, 6, 0, "     1"},        // no decimals: no point
      {2.5L, 6, 0, "     3"},        // away from zero, not to even
      {-2.5L, 6, 0, "    -3"},
      {9.5L, 6, 0, "    10"},        // the carry adds an integer digit
      {-99.5L, 6, 0, "  -100"},
      {999.996L, 6, 2, "1000.00"},   // the carry widens the text beyond its field
      {999.996L, 6, 3, "999.996"},
      {99.9996L, 6, 3, "100.000"},
      {-9.9996L, 6, 2, "-10.00"},
      {0.99951L, 6, 3, " 1.000"},    // carry out of the first digit of a value below 1
      {0.0096L, 6, 3, " 0.010"},
      {0.006L, 6, 2, "  0.01"},      // no digit kept, the first dropped one rounds up
      {-0.006L, 6, 2, " -0.01"},
      {0.004L, 6, 2, "  0.00"},
      {0.0001L, 6, 2, "  0.00"},     // the rounding position lies before the first digit
      {0.00390625L, 6, 2, "  0.00"}, // 2^-8
      {0.00390625L, 6, 3, " 0.004"},
  };
  check_table(cases, std::size(cases));
}

// Widths other than 6, and texts that are never cut.
TEST(FormatFixed, FieldWidth) {
  const FormatCase cases[] = {
      {1.5L, 10, 2, "      1.50"},
      {1.5L, 0, 2, "1.50"},
      {-1.5L, 1, 3, "-1.500"},
      {123456789.123L, 6, 3, "123456789.123"},
      {1e17L, 6, 2, "100000000000000000.00"},
  };
  check_table(cases, std::size(cases));
}

// Only 18 significant digits of the stored value are ever shown, then zeros; the stored value is
// exact (2^-36 * 847998342922 is the storage value nearest 12.34).
TEST(FormatFixed, EighteenSignificantDigitsThenZeros) {
  const FormatCase cases[] = {
      {std::ldexp(847998342922.0L, -36), 0, 18, "12.339999999996507500"},
      {std::ldexp(733007751851.0L, -41), 0, 18, "0.333333333333484916"},  // stored 1/3
      {std::ldexp(-733007751851.0L, -40), 0, 5, "-0.66667"},
      {0.00390625L, 0, 10, "0.0039062500"},  // a value below 0.1 starts with zeros
  };
  check_table(cases, std::size(cases));
}

// The value 2^-50 * 815067653011 is 0.000723925499999999999545...: rounded directly to 9
// decimals it would be 0.000723925, but its 18-digit form is 0.000723925500000000 and that
// rounds half away from zero to ...926. This is the step that printf-style formatting lacks.
TEST(FormatFixed, DecimalRoundingStartsFromTheEighteenDigitForm) {
  const long double value = std::ldexp(815067653011.0L, -50);
  EXPECT_EQ(formatted(value, 12, 9), " 0.000723926");
  EXPECT_EQ(formatted(-value, 12, 9), "-0.000723926");
  EXPECT_EQ(formatted(value, 6, 3), " 0.001");
}

// Tiny magnitudes print as zero, with the sign of a negative value.
TEST(FormatFixed, SmallestStoredMagnitudes) {
  const long double smallest = std::ldexp(1.0L, -128);
  const FormatCase cases[] = {
      {smallest, 6, 2, "  0.00"},
      {-smallest, 6, 3, "-0.000"},
      {-smallest, 6, 0, "    -0"},
  };
  check_table(cases, std::size(cases));
}

// From 10^36 on, the 26-character exponent form. 10^36 itself is no storage value: the nearest
// one (2^80 * 827180612553) lies below it and is still written in fixed form; the next one up,
// 2^80 * 827180612554, is the smallest value in exponent form.
TEST(FormatFixed, ExponentFormFromTenToThe36) {
  const FormatCase cases[] = {
      {1e36L, 6, 2, "999999999999966543000000000000000000.00"},
      {std::ldexp(827180612554.0L, 80), 6, 2, " 1.00000000000117547E+0036"},
      {std::ldexp(827180612554.0L, 80), 6, 3, " 1.00000000000117547E+0036"},
      {std::ldexp(1.0L, 120), 6, 2, " 1.32922799578491587E+0036"},
      {-std::ldexp(1.0L, 120), 6, 3, "-1.32922799578491587E+0036"},
      {std::ldexp(1.0L, 126), 6, 2, " 8.50705917302346159E+0037"},
      {std::ldexp(1099511627775.0L, 87), 6, 2, " 1.70141183460314489E+0038"},  // the largest
  };
  check_table(cases, std::size(cases));
  EXPECT_EQ(std::string(cases[1].expected).size(), 26u);
}

// The independent code page 866 conversion of the tests agrees with the code page's table.
TEST(ResultsFile, TestTextsAreCodePage866) {
  EXPECT_EQ(cp866("Исходные"), "\x88\xE1\xE5\xAE\xA4\xAD\xEB\xA5");
  EXPECT_EQ(cp866("При"), "\x8F\xE0\xA8");
}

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
  ResultsRows rows(results.file, messages);
  build_spline(n, X, F, c, rows);
  return results.finish();
}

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
  write_coefficient_row(results.file, 100, store(100), store(-10), store(0.0009765625L), store(-0.0009765625L));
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

// The points' number format: %g's form with 14 significant digits, exactly rounded. Read back by
// the loader's own number reading and stored, every text gives the stored value it came from;
// with 13 digits some values do not come back.
TEST(FormatSignificant, FormsAndTheWayBackToTheStoredValue) {
  const struct {
    long double value;
    const char* text;
  } forms[] = {
      {0, "0"},           {0.6875L, "0.6875"},     {-1.125L, "-1.125"},   {2, "2"},
      {1e13L, "10000000000000"}, {1e14L, "1e+14"}, {0.00048828125L, "0.00048828125"},
      {std::ldexp(1.0L, -20), "9.5367431640625e-07"},    // 2^-20, exactly 14 digits
      {std::ldexp(-1.0L, -21), "-4.7683715820313e-07"},  // 15 digits: a half, away from zero
      {1329227995784915872903807060280344576.0L, "1.3292279957849e+36"},
  };
  for (const auto& f : forms) {
    char out[FORMAT_FIXED_MAX];
    EXPECT_EQ(std::string(out, format_significant(store(f.value), 14, out)), f.text)
        << static_cast<double>(f.value);
  }
  std::mt19937_64 random(866);
  int lost_with_13 = 0;
  const int VALUES = 20000;
  for (int i = 0; i < VALUES; ++i) {
    long double magnitude = std::ldexp(static_cast<long double>(random() >> 11) / 9007199254740992.0L,
                                       static_cast<int>(random() % 200) - 100);
    Real value = store(i % 2 == 0 ? magnitude : -magnitude);
    for (int digits : {14, 13}) {
      char out[FORMAT_FIXED_MAX];
      std::string text(out, format_significant(value, digits, out));
      MemoryTextFiles files;
      files.add_file("x", text + "\r\n");
      InputFile input;
      input_open(input, files, "x", 1);
      Real back = read_real(input);
      ASSERT_EQ(input.error, 0) << text;
      if (digits == 14)
        ASSERT_EQ(back.value(), value.value()) << text;
      else
        lost_with_13 += back.value() != value.value();
    }
  }
  EXPECT_GT(lost_with_13, 0) << "13 digits would do as well: the width is not the fewest";
}
}  // namespace
