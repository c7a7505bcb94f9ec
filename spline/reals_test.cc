#include "spline/reals.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

long double two_to(int exponent) { return std::ldexp(1.0L, exponent); }

// The value to store is built in the extended format itself, where it is exact on every
// processor (long double is double on 32-bit ARM); the stored results have 40 bits.
struct StoreCase {
  const char* what;
  Extended value;
  long double expected;
};
const Extended ONE = 1;

// Storage keeps a 40-bit significand: in [1, 2) its unit in the last place is 2^-39, so 2^-40
// is exactly half of it.
TEST(Store, RoundsToFortyBitsWithHalvesAwayFromZero) {
  const StoreCase cases[] = {
      {"half, lower neighbour even (ties-to-even would keep 1)", ONE + two_to(-40), 1 + two_to(-39)},
      {"negative half", -(ONE + two_to(-40)), -(1 + two_to(-39))},
      {"half, upper neighbour even", ONE + Extended(3) * two_to(-40), 1 + two_to(-38)},
      {"just below half", ONE + two_to(-40) - two_to(-63), 1},
      {"just above half", ONE + two_to(-40) + two_to(-63), 1 + two_to(-39)},
      {"negative, just below half", -(ONE + two_to(-40) - two_to(-63)), -1},
      {"negative, just above half", -(ONE + two_to(-40) + two_to(-63)), -(1 + two_to(-39))},
      {"half carries into the next power of two", Extended(two_to(40)) - 0.5L, two_to(40)},
      {"40 significant bits stay", (two_to(40) - 1) * two_to(-60), (two_to(40) - 1) * two_to(-60)},
      {"0.1", ONE / Extended(10), 879609302221.0L * two_to(-43)},
      {"1/3", ONE / Extended(3), 733007751851.0L * two_to(-41)},
  };
  for (const StoreCase& c : cases)
    EXPECT_EQ(store(c.value).value(), c.expected) << c.what;
}

TEST(Store, NegativeZeroBecomesZero) {
  Real zero = store(-0.0L);
  EXPECT_EQ(zero.value(), 0);
  EXPECT_FALSE(std::signbit(zero.value()));
}

// The lower limit applies to the rounded value, as the upper one does: a value that rounds up to
// 2^-128 is kept, the largest 40-bit value below 2^-128 is not.
TEST(Store, MagnitudesBelowTwoToTheMinus128BecomeZero) {
  const long double smallest = two_to(-128);
  const Extended least = smallest;
  const StoreCase cases[] = {
      {"2^-128 itself", smallest, smallest},
      {"-2^-128", -smallest, -smallest},
      {"largest 40-bit value below 2^-128", least * (ONE - two_to(-40)), 0},
      {"negative, below 2^-128", -least * (ONE - two_to(-40)), 0},
      {"rounds up to 2^-128 (half)", least * (ONE - two_to(-41)), smallest},
      {"rounds up to 2^-128 (above half)", least * (ONE - two_to(-42)), smallest},
      {"rounds down below 2^-128", least * (ONE - two_to(-41) - two_to(-63)), 0},
      {"2^-129", two_to(-129), 0},
      {"far below", two_to(-1000), 0},
  };
  for (const StoreCase& c : cases) {
    Real r = store(c.value);
    EXPECT_EQ(r.value(), c.expected) << c.what;
    EXPECT_FALSE(r.value() == 0 && std::signbit(r.value())) << c.what << ": negative zero";
  }
}

TEST(Store, LargestValuesBelowTwoToThe127AreKept) {
  const long double largest = (two_to(40) - 1) * two_to(87);
  EXPECT_EQ(store(largest).value(), largest);
  EXPECT_EQ(store(-largest).value(), -largest);
  // Just below the half-way point to 2^127: rounds down to the largest value.
  EXPECT_EQ(store(Extended(two_to(127)) - two_to(86) - two_to(63)).value(), largest);
}

TEST(Store, TwoToThe127OrMoreAfterRoundingEndsTheRunWith205) {
  EXPECT_RUNTIME_ERROR((void)store(two_to(127)), 205);
  EXPECT_RUNTIME_ERROR((void)store(-two_to(127)), 205);
  EXPECT_RUNTIME_ERROR((void)store(two_to(127) - two_to(86)), 205);  // half: rounds up to 2^127
  EXPECT_RUNTIME_ERROR((void)store(1e39L), 205);
  EXPECT_RUNTIME_ERROR((void)store(std::numeric_limits<long double>::infinity()), 205);
}

TEST(Division, ByZeroEndsTheRunWith200And0By0With207) {
  const Real zero = store(0);
  const Real one = store(1);
  EXPECT_RUNTIME_ERROR((void)store(one / zero), 200);
  EXPECT_RUNTIME_ERROR((void)store(-one / zero), 200);
  EXPECT_RUNTIME_ERROR((void)store(store(two_to(-128)) / zero), 200);
  EXPECT_RUNTIME_ERROR((void)store(zero / zero), 207);
  EXPECT_RUNTIME_ERROR((void)store((one - one) / (one - one)), 207);
}

// Formulas run in extended precision: an intermediate beyond the storage range is no fault as
// long as the stored result is within it.
TEST(Store, IntermediatesMayLeaveTheStorageRange) {
  const Real big = store(two_to(126));
  EXPECT_EQ(store(big * 4 / 8).value(), two_to(125));
  const Real tiny = store(two_to(-128));
  EXPECT_EQ(store(tiny / 4 * 8).value(), two_to(-127));
}

// The significands whose last 24 bits (those storage drops) make the hard cases: a half (the
// 41st bit alone), just below it with every bit down to the double's last one set (rounding to a
// double carries into the 41st bit), the 12 bits below the 41st all ones with the rest clear or
// at a half (no carry, or a tie of the double's own rounding), and every bit set (a carry into the
// exponent).
const uint64_t HARD_ENDS[] = {0x000000, 0x800000, 0x7FFFFF, 0x7FF800, 0x7FFC00, 0x7FFBFF,
                              0x7FF801, 0xFFFFFF, 0xFFF800, 0xFFFC00, 0x000400, 0x7FFFFE};

// store's rounding through the value's double (inline, where the x87 unit is the format) against
// the rounding from the 80-bit value's bits: the same stored value wherever it decides, and it
// decides nearly everything on x86-64. The table's significands with random leading bits, then a
// seeded sweep of random significands; exponents across the storage range and just beyond it.
TEST(Store, ThroughTheDoubleAgreesWithTheRoundingFromTheBits) {
  std::mt19937_64 random(4021);
  int decided = 0;
  int compared = 0;
  for (int i = 0; i < 300000; ++i) {
    uint64_t significand = random() | uint64_t{1} << 63;
    if (i % 2 == 0) significand = (significand & ~uint64_t{0xFFFFFF}) | HARD_ENDS[i / 2 % std::size(HARD_ENDS)];
    if (i % 7 == 0) significand |= ~uint64_t{0xFFFFFF};  // 40 bits all ones: a carry reaches 2^40
    int top = static_cast<int>(random() % 270) - 135;     // 2^-135 .. 2^134
    if (i % 5 == 0) top = (i % 10 == 0) ? 126 : -129 + static_cast<int>(random() % 3);
    bool negative = (random() & 1) != 0;
    Extended x = extended_from_parts(negative, significand, top - 63);
    Real expected;
    int error = try_store(x, expected);
    Real got;
    if (!store_by_double(x, got)) continue;
    ++decided;
    ASSERT_EQ(error, 0) << std::hex << significand << " 2^" << std::dec << top;
    ASSERT_EQ(got.value(), expected.value()) << std::hex << significand << " 2^" << std::dec << top;
    ++compared;
  }
#if defined(__x86_64__) && !SPLINE_EXTENDED_IN_SOFTWARE
  EXPECT_GT(decided, 250000);
#endif
  EXPECT_EQ(compared, decided);
  // What it leaves to the bits: a NaN, an infinity, 2^127 and more; and zero is zero.
  Real r;
  EXPECT_FALSE(store_by_double(Extended(two_to(127)), r));
  EXPECT_FALSE(store_by_double(Extended(std::numeric_limits<long double>::infinity()), r));
  EXPECT_FALSE(store_by_double(Extended(std::numeric_limits<long double>::quiet_NaN()), r));
  if (store_by_double(Extended(-0.0L), r)) {
    EXPECT_FALSE(std::signbit(r.value()));
  }
}

// The readings' route into storage, from the rounded parts as integers, against try_store of the
// same value in the extended format; the parts of a stored value read back the same.
TEST(Store, FromNormalizedPartsAgreesWithTryStore) {
  std::mt19937_64 random(1203);
  for (int i = 0; i < 200000; ++i) {
    uint64_t significand = random() | uint64_t{1} << 63;
    if (i % 2 == 0) significand = (significand & ~uint64_t{0xFFFFFF}) | HARD_ENDS[i / 2 % std::size(HARD_ENDS)];
    if (i % 7 == 0) significand |= ~uint64_t{0xFFFFFF};
    int top = static_cast<int>(random() % 270) - 135;
    bool negative = (random() & 1) != 0;
    Real expected;
    int expected_error = try_store(extended_from_parts(negative, significand, top - 63), expected);
    Real got;
    int error = try_store_normalized(negative, significand, top - 63, got);
    ASSERT_EQ(error, expected_error) << std::hex << significand << " 2^" << std::dec << top;
    if (error != 0) continue;
    ASSERT_EQ(got.value(), expected.value()) << std::hex << significand << " 2^" << std::dec << top;
    bool part_negative;
    uint64_t part_significand;
    int part_exponent;
    real_parts(got, part_negative, part_significand, part_exponent);
    if (part_significand == 0) {
      ASSERT_EQ(got.value(), 0);
      ASSERT_FALSE(part_negative);
      continue;
    }
    ASSERT_EQ(part_significand & 0xFFFFFF, 0u);
    ASSERT_EQ(extended_from_parts(part_negative, part_significand, part_exponent).value(), got.value());
  }
}

}  // namespace
