#include "task/decimal.h"

#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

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
}  // namespace
