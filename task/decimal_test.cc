#include "task/decimal.h"

#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_file_memory.h"
#include "spline/reals.h"
#include "task/loading.h"
#include "tests/test_support.h"

namespace {
// The bits of an extended value, to compare exactly (the padding bytes left out).
std::string bits_of(long double v) {
  unsigned char bytes[10];
  std::memcpy(bytes, &v, sizeof bytes);
  return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// glibc's strtold rounds correctly (to nearest, ties to even): the oracle for the decimal reading.
// Values below the normal range are left out (the reading gives 0 for them, and storage too).
TEST(DecimalToBinary, AgreesWithACorrectlyRoundedReadingOfRandomLiterals) {
  if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "the oracle is the x87 long double of x86";
  std::mt19937_64 random(1907);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string digits;
    int count = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) digits += static_cast<char>('0' + random() % 10);
    // cppcheck-suppress containerOutOfBounds ; count >= 1 digits were appended
    if (digits[0] == '0') digits[0] = '1';
    int scale = static_cast<int>(random() % 9000) - 4500;
    if (i % 3 == 0) scale = static_cast<int>(random() % 120) - 60;
    uint64_t significand;
    int exponent;
    bool inside = decimal_to_binary(digits.data(), digits.size(), scale, significand, exponent);
    std::string text = digits + "e" + std::to_string(scale);
    long double expected = std::strtold(text.c_str(), nullptr);
    if (std::isinf(expected)) {
      EXPECT_FALSE(inside) << text;
      continue;
    }
    ASSERT_TRUE(inside) << text;
    if (std::fabs(expected) < std::ldexp(1.0L, -16382)) continue;
    ASSERT_EQ(bits_of(extended_from_parts(false, significand, exponent).value()), bits_of(expected))
        << text;
    ++compared;
  }
  EXPECT_GT(compared, 1500);
}

// The longest digit strings taken, at the scales that make the largest numbers of the exact
// reading: the widest long division (10^5160 as the denominator), products just below and above
// the extended range, tiny and huge values; one digit more is refused.
TEST(DecimalToBinary, TheLongestDigitStringsAtTheEndsOfTheScale) {
  if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "the oracle is the x87 long double of x86";
  const std::string nines(DECIMAL_DIGITS_MAX, '9');
  std::string mixed;
  for (size_t i = 0; i < DECIMAL_DIGITS_MAX; ++i) mixed += static_cast<char>('1' + i * 7 % 9);
  const int max = static_cast<int>(DECIMAL_DIGITS_MAX);
  const struct {
    const std::string* digits;
    int scale;
  } cases[] = {
      {&nines, -4960 - max},  // the far-below shortcut just misses: the widest division, zero
      {&mixed, -4931 - max},  // just above the smallest normal
      {&nines, -4932 - max},
      {&mixed, -max},         // about 1
      {&nines, 4932 - max},   // at the top of the range: rounds to the largest value
      {&nines, 4933 - max},   // beyond it
      {&mixed, 4931 - max},
  };
  for (const auto& c : cases) {
    uint64_t significand;
    int exponent;
    bool inside =
        decimal_to_binary(c.digits->data(), c.digits->size(), c.scale, significand, exponent);
    std::string text = *c.digits + "e" + std::to_string(c.scale);
    long double expected = std::strtold(text.c_str(), nullptr);
    std::string shown = c.digits->substr(0, 3) + "...e" + std::to_string(c.scale);
    if (std::isinf(expected)) {
      EXPECT_FALSE(inside) << shown;
      continue;
    }
    ASSERT_TRUE(inside) << shown;
    if (std::fabs(expected) < std::ldexp(1.0L, -16382)) {
      EXPECT_EQ(significand, 0u) << shown;
      continue;
    }
    EXPECT_EQ(bits_of(extended_from_parts(false, significand, exponent).value()), bits_of(expected))
        << shown;
  }
  const std::string longer = nines + "9";
  uint64_t significand = 1;
  int exponent = 1;
  EXPECT_FALSE(decimal_to_binary(longer.data(), longer.size(), -max, significand, exponent));
  EXPECT_EQ(significand, 0u);
}

// The literals that the program once read through a power function: 10^43 is the first power of
// ten whose extended value the power function missed; digits beyond 19 at a tie round to even once.
TEST(DecimalToBinary, LiteralsOfTheLoaderReadExactly) {
  const char* texts[] = {"1e43", "1e28", "3e4931", "123456789012345678901234567890",
                         "18446744073709551617",  // 2^64 + 1: a tie below, to even
                         "0.1", "1e-30", "9.999999999999999999999e-300", "1.5e-4900"};
  for (const char* text : texts) {
    long double expected = std::strtold(text, nullptr);
    TempInput input(std::string(text) + "\r\n");
    if (std::fabs(expected) >= std::ldexp(1.0L, 127)) {  // storage refuses it: 205
      EXPECT_RUNTIME_ERROR((void)read_real(input.file), 205);
      continue;
    }
    Real stored = read_real(input.file);
    EXPECT_EQ(input.file.error, 0) << text;
    EXPECT_EQ(stored.value(), store(expected).value()) << text;
  }
}

struct TokenCase {
  const char* token;
  long double expected;  // when valid
  int error;             // 0 or 106
};

// One token: what parse_literal makes of it, and as read_real takes it, what the check after the
// node's reads then sees.
TEST(ParseLiteral, TokenTable) {
  const TokenCase cases[] = {
      {"1e3", 1000, 0},
      {"-.5", -0.5L, 0},
      {"5.", 5, 0},
      {"+2", 2, 0},
      {".", 0, 0},
      {"1,5", 0, 106},
      {"1.5.3", 0, 106},
      {"1e", 0, 106},
      {"1e-45", 0, 0},  // too small for storage
      {"1E3", 1000, 0},
      {"1.5e+2", 150, 0},
      {"12.5e-1", 1.25L, 0},
      {"00012", 12, 0},
      {"1e0004", 10000, 0},
      {"+.", 0, 0},
      {"-.", 0, 0},
      {".e1", 0, 0},
      {"-0", 0, 0},
      {"0.1", 879609302221.0L * std::ldexp(1.0L, -43), 0},  // 1/10 rounded to 40 bits
      {"+", 0, 106},  // a lone sign
      {"-", 0, 106},
      {"e5", 0, 106},
      {"1e+", 0, 106},
      {"1e-", 0, 106},
      {"1-2", 0, 106},  // a sign in the middle
      {"1e2.5", 0, 106},
      {"--1", 0, 106},
      {"1d3", 0, 106},
      {"0x10", 0, 106},
      {"1e3e3", 0, 106},
      {"0e4998", 0, 0},  // the exponent's magnitude must stay below 4999
      {"0e-4998", 0, 0},
      {"0e4999", 0, 106},
      {"0e-4999", 0, 106},
      {"1e-4998", 0, 0},  // below the extended range: underflows to 0, no fault
      {"1e4933", 0, 106},  // beyond the extended range
  };
  for (const TokenCase& c : cases) {
    Extended parsed = 0;
    bool valid = parse_literal(c.token, std::strlen(c.token), parsed);
    EXPECT_EQ(valid, c.error == 0) << c.token;
    if (valid) {
      EXPECT_EQ(store(parsed).value(), c.expected) << c.token;
    }
    TempInput input(std::string(c.token) + " 7\r\n");
    Real value = read_real(input.file);
    EXPECT_EQ(input.file.error, c.error) << c.token;
    if (c.error == 0) {
      EXPECT_EQ(value.value(), c.expected) << c.token;
      EXPECT_FALSE(value.value() == 0 && std::signbit(value.value())) << c.token << ": negative zero";
      EXPECT_EQ(read_real(input.file).value(), 7) << c.token << ": the next number";
    }
  }
}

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
// The fast rounding of a plain decimal against the exact one: the hard cases (whole numbers that
// 5^k divides, so that the quotient is exact and the product with 5^-k lies just below it: the
// one case where the product's bits leave the rounding open, handed to the exact routine; ties
// of the product for scale >= 0; the largest whole numbers; values just below and above powers
// of two and of ten), then a seeded sweep of random digits and scales. It must agree wherever it
// decides, and decide nearly everything.
TEST(DecimalToBinaryFast, AgreesWithTheExactRoutine) {
  struct Case {
    uint64_t whole;
    int scale;
    bool exact_quotient;
  };
  std::vector<Case> cases;
  uint64_t five = 1;
  for (int k = 1; k <= 27; ++k) {
    five *= 5;
    for (uint64_t m : {uint64_t{1}, uint64_t{3}, uint64_t{7}, uint64_t{1} << 20})
      if (five <= UINT64_MAX / m) cases.push_back({five * m, -k, true});
    cases.push_back({five - 1, -k, false});
    cases.push_back({five + 1, -k, false});
  }
  for (int s = 0; s <= 27; ++s) {
    for (uint64_t whole : {UINT64_MAX, (uint64_t{1} << 63) + 1, (uint64_t{1} << 63) - 1,
                           uint64_t{9999999999999999999u}, uint64_t{1}})
      cases.push_back({whole, s, false});  // with 5^s: products at and near ties
    for (uint64_t whole : {uint64_t{9999999999999999999u}, uint64_t{10000000000000000000u},
                           (uint64_t{1} << 53) + 1})
      cases.push_back({whole, -s, false});
  }
  std::mt19937_64 random(5147);
  for (int i = 0; i < 300000; ++i) {
    int count = 1 + static_cast<int>(random() % 19);
    uint64_t whole = 0;
    for (int k = 0; k < count; ++k) whole = whole * 10 + random() % 10;
    if (whole == 0) whole = 1;
    cases.push_back({whole, static_cast<int>(random() % 55) - 27, false});
  }
  size_t decided = 0;
  for (const Case& c : cases) {
    std::string digits = std::to_string(c.whole);
    uint64_t expected_significand;
    int expected_exponent;
    ASSERT_TRUE(decimal_to_binary(digits.data(), digits.size(), c.scale, expected_significand,
                                  expected_exponent));
    uint64_t significand;
    int exponent;
    bool fast = decimal_to_binary_fast(c.whole, c.scale, significand, exponent);
    if (c.exact_quotient) {
      EXPECT_FALSE(fast) << digits << "e" << c.scale << ": left open";
    }
    if (!fast) continue;
    ++decided;
    ASSERT_EQ(significand, expected_significand) << digits << "e" << c.scale;
    ASSERT_EQ(exponent, expected_exponent) << digits << "e" << c.scale;
  }
  EXPECT_GT(decided, cases.size() * 99 / 100);
  uint64_t significand;
  int exponent;
  EXPECT_FALSE(decimal_to_binary_fast(0, 0, significand, exponent));
  EXPECT_FALSE(decimal_to_binary_fast(1, 28, significand, exponent));
  EXPECT_FALSE(decimal_to_binary_fast(1, -28, significand, exponent));
}

// store_literal gives what parse_literal and try_store give, token for token: plain decimals of
// every length and sign, with and without their point, and the tokens its fast way leaves to
// parse_literal (exponents, 20 digits and more, more than 27 decimals, longer than LITERAL_MAX,
// no digits, stray bytes).
TEST(StoreLiteral, SameAsParseLiteralThenTryStore) {
  std::vector<std::string> tokens = {
      "0", "-0", "+0", "0.0", "-0.000", ".5", "-.5", "5.", "+5.", ".", "-", "+", "", "-.",
      "1.5e3", "1e", "12a", "1..2", "1.2.3", "--1", "0.1", "3.359106", "21.185843",
      "12345678901234567890", "1234567890123456789", "9999999999999999999", "0.9999999999999999999",
      "0.0000000000000000000000000001", "0.000000000000000000000000001",
      "170141183460469231731687303715884105727", "170141183460469231731.6873037158841", "1e38",
      "-99999999999999999.99", std::string(70, '0') + "1.5", std::string(63, '0') + "1",
  };
  std::mt19937_64 random(3311);
  for (int i = 0; i < 200000; ++i) {
    std::string token = random() % 4 == 0 ? "-" : (random() % 8 == 0 ? "+" : "");
    int whole_digits = static_cast<int>(random() % 12);
    int decimals = static_cast<int>(random() % 14);
    for (int k = 0; k < whole_digits; ++k) token += static_cast<char>('0' + random() % 10);
    if (decimals > 0 || random() % 2 == 0) token += '.';
    for (int k = 0; k < decimals; ++k) token += static_cast<char>('0' + random() % 10);
    tokens.push_back(token);
  }
  for (const std::string& token : tokens) {
    Extended value = 0;
    bool parsed = parse_literal(token.data(), token.size(), value);
    Real expected;
    int expected_error = parsed ? try_store(value, expected) : -1;
    Real got;
    ASSERT_EQ(store_literal(token.data(), token.size(), got), expected_error) << token;
    if (expected_error == 0) {  // stored values: no NaN, no negative zero
      ASSERT_EQ(got.value(), expected.value()) << token;
      ASSERT_EQ(std::signbit(got.value()), std::signbit(expected.value())) << token;
    }
  }
}

// The digits' 128-bit product against the big integers, at the scales that the 14 and the 18
// significant digits of every stored magnitude take, the edges of the product's range among them.
TEST(ScaledFloor, TheProductAgreesWithTheBigIntegers) {
  std::mt19937_64 random(7919);
  int compared = 0;
  for (int i = 0; i < 300000; ++i) {
    uint64_t significand = (random() | uint64_t{1} << 63) & ~uint64_t{0xFFFFFF};
    if (i % 4 == 0) significand = ~uint64_t{0xFFFFFF};
    if (i % 4 == 1) significand = uint64_t{1} << 63;
    int top = static_cast<int>(random() % 255) - 128;  // the stored range
    int exponent = top - 63;
    int decimal = (top * 78913) >> 18;
    int count = i % 2 == 0 ? 14 : 18;
    int scale = count - 1 - decimal - static_cast<int>(random() % 2);
    bool half_fast = false;
    bool half_exact = false;
    uint64_t fast = scaled_floor(significand, exponent, scale, half_fast);
    uint64_t exact = scaled_floor(significand, exponent, scale, half_exact, true);
    ASSERT_EQ(fast, exact) << std::hex << significand << std::dec << " 2^" << exponent << " 10^" << scale;
    ASSERT_EQ(half_fast, half_exact) << std::hex << significand << std::dec << " 2^" << exponent;
    ++compared;
  }
  EXPECT_EQ(compared, 300000);
}

// The digits and the form against glibc's printf (%.14Lg: correctly rounded, to even at a tie),
// over random stored values of the whole range: exact ties at the 15th digit (which printf
// rounds to even and the format away from zero) are left out, and counted.
TEST(FormatSignificant, AgreesWithPrintfAwayFromTies) {
  if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "the oracle is the x87 long double of x86";
  std::mt19937_64 random(2927);
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    long double magnitude =
        std::ldexp(static_cast<long double>(random() >> 24 | uint64_t{1} << 39), static_cast<int>(random() % 250) - 165);
    if (i % 3 == 0)  // near powers of ten: 9.99..95 carries to 10
      magnitude = std::pow(10.0L, static_cast<int>(random() % 70) - 35) * (1 - std::ldexp(1.0L, -static_cast<int>(random() % 50)));
    Real value = store(i % 2 == 0 ? magnitude : -magnitude);
    if (is_zero(value)) continue;
    char exact[80];
    std::snprintf(exact, sizeof exact, "%.40Le", value.value());
    // d.dddddddddddddd5000...: a tie at the 14th digit.
    std::string mantissa(exact + (exact[0] == '-' ? 1 : 0));
    bool tie = mantissa[15] == '5' && mantissa.find_first_not_of('0', 16) == mantissa.find('e');
    if (tie) continue;
    char expected[80];
    std::snprintf(expected, sizeof expected, "%.14Lg", value.value());
    char out[FORMAT_FIXED_MAX];
    ASSERT_EQ(std::string(out, format_significant(value, 14, out)), expected) << exact;
    ++compared;
  }
  EXPECT_GT(compared, 190000);
}
}  // namespace
