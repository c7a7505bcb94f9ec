#include "spline/reals.h"

#include <cmath>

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

}  // namespace
