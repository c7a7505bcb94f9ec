// The big integers held against identities that any fault of one procedure breaks: decimal digits
// in and out again, powers of ten multiplied, shifts both ways, subtraction undoing a product.
#include "task/big_integer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {
using namespace big;

// The lowest digit comes out first, so each goes in at the front. The loop tests after dividing,
// so that zero gives "0" and not an empty string.
std::string digits_of(Big b) {  // the decimal digits, by division (b is a copy)
  std::string out;
  do out.insert(out.begin(), static_cast<char>('0' + divide_small(b, 10)));
  while (b.size > 0);
  return out;
}

Big from(const std::string& digits) {
  Big b;
  from_digits(b, digits.data(), digits.size());
  return b;
}

TEST(BigInteger, DecimalDigitsGoInAndComeOutAgain) {
  std::mt19937_64 random(25);
  // Several of these lie on both sides of a limb boundary (2^32 - 1 and 2^32, 2^64 - 1 and 2^64);
  // the last is 2^128.
  const std::string fixed[] = {"0", "1", "9", "4294967295", "4294967296", "18446744073709551615",
                               "18446744073709551616", "1000000000", "999999999999999999",
                               "340282366920938463463374607431768211456"};
  for (const std::string& d : fixed) EXPECT_EQ(digits_of(from(d)), d);
  for (int n = 0; n < 200; ++n) {
    std::string d(1 + random() % 300, '0');
    for (char& c : d) c = static_cast<char>('0' + random() % 10);
    // A leading zero would be lost on the way through the number, so the first digit is 1 to 9.
    d[0] = static_cast<char>('1' + random() % 9);
    EXPECT_EQ(digits_of(from(d)), d);
  }
  EXPECT_EQ(low_64(from("18446744073709551615")), UINT64_MAX);
  EXPECT_EQ(from("0").size, 0);
}

TEST(BigInteger, PowersOfTenMultiplyAsTheirExponentsAdd) {
  for (int a : {0, 1, 9, 10, 18, 19, 100, 1000, 2500}) {
    // The exponents lie around the groups of nine in power_of_ten, and the largest sum is 2500 +
    // 2460 = 4960.
    for (int b : {0, 1, 8, 9, 27, 700, 2460}) {
      Big pa, pb, product, whole;
      power_of_ten(pa, a);
      power_of_ten(pb, b);
      multiply(pa, pb, product);
      power_of_ten(whole, a + b);
      EXPECT_EQ(compare(product, whole), 0) << a << " + " << b;
      // Checks the digits themselves, since compare alone would miss an error common to both ways
      // of making the power.
      EXPECT_EQ(digits_of(whole), "1" + std::string(static_cast<size_t>(a + b), '0'));
    }
  }
}

TEST(BigInteger, ShiftsAndBitsAgreeWithDoubling) {
  const Big start = from("123456789012345678901234567890123");
  for (int count : {0, 1, 31, 32, 33, 64, 95, 1000}) {
    Big shifted = start, doubled = start;
    shift_left(shifted, count);
    for (int i = 0; i < count; ++i) multiply_small(doubled, 2);
    EXPECT_EQ(compare(shifted, doubled), 0) << count;
    EXPECT_EQ(bit_count(shifted), bit_count(start) + count);
    // The shift brings in count zero bits, so the lowest bit of start now stands at index count.
    // Start is odd, so one bit more must be found.
    EXPECT_EQ(any_below(shifted, count), false) << count;
    EXPECT_EQ(any_below(shifted, count + 1), bit(start, 0)) << count;
    shift_right(shifted, count);
    EXPECT_EQ(compare(shifted, start), 0) << count;
  }
  Big one;
  set_value(one, 1);
  shift_left(one, 4000);
  EXPECT_TRUE(bit(one, 4000));
  EXPECT_FALSE(bit(one, 3999));
  EXPECT_FALSE(bit(one, 4001));
  EXPECT_EQ(bit_count(one), 4001);
  // 4001 is 125 limbs and 1 bit, so one limb is still shifted and becomes 0; the size reaches 0
  // through trim, not the early return.
  shift_right(one, 4001);
  EXPECT_EQ(one.size, 0);
}

TEST(BigInteger, SubtractionUndoesAProductAndCompareOrders) {
  const Big a = from("98765432109876543210987654321"), b = from("1000000000000000000000000007");
  Big product, less;
  multiply(a, b, product);
  Big b_less = b;
  Big one;
  set_value(one, 1);
  subtract(b_less, one);
  multiply(a, b_less, less);
  Big back = product;
  subtract(back, a);  // a * b - a = a * (b - 1)
  EXPECT_EQ(compare(back, less), 0);
  EXPECT_EQ(compare(less, product), -1);
  EXPECT_EQ(compare(product, less), 1);
  // The same object on both sides must still give zero.
  subtract(back, back);
  EXPECT_EQ(back.size, 0);
  Big small = from("4294967296");  // borrow across a limb
  subtract(small, one);
  EXPECT_EQ(low_64(small), 4294967295u);
  // The emptied top limb must be dropped as well.
  EXPECT_EQ(small.size, 1);
}
}  // namespace
