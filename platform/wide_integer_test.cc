// The portable 128-bit integers against the compiler's own (where it has them): every operation on
// random operands of every length and on the edges (0, 1, 2^63, 2^64, all ones, the signed
// extremes), compared bit for bit; and on every target the division's defining identity.
#include "platform/wide_integer.h"

#include <climits>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {
using U = PortableUnsigned128;
using S = PortableSigned128;

std::string hex(U v) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(v.high()),
                static_cast<unsigned long long>(v.low()));
  return text;
}

// Operands whose lengths are spread over 0 .. 128 bits (division's paths depend on them), with
// runs of ones and zeros, and the edges now and then.
class Operands {
 public:
  explicit Operands(unsigned seed) : random_(seed) {}
  U next() {
    static const U EDGES[] = {U{0}, U{1}, U{2}, U::from_halves(0, uint64_t{1} << 63),
                              U::from_halves(1, 0), U::from_halves(0, ~uint64_t{0}),
                              U::from_halves(~uint64_t{0}, ~uint64_t{0}),
                              U::from_halves(uint64_t{1} << 63, 0),
                              U::from_halves(~uint64_t{0} >> 1, ~uint64_t{0}),
                              U::from_halves(1, ~uint64_t{0}), U::from_halves(~uint64_t{0}, 0)};
    if (random_() % 8 == 0) return EDGES[random_() % (sizeof EDGES / sizeof EDGES[0])];
    U v = U::from_halves(random_(), random_());
    switch (random_() % 4) {
      case 0: break;
      case 1: v = v | U::from_halves(~uint64_t{0}, 0) >> static_cast<int>(random_() % 64); break;
      case 2: v = v & (U::from_halves(~uint64_t{0}, ~uint64_t{0}) << static_cast<int>(random_() % 64)); break;
      default: v = v ^ (U::from_halves(0, ~uint64_t{0}) << static_cast<int>(random_() % 64)); break;
    }
    int length = static_cast<int>(random_() % 129);
    return length == 128 ? v : length == 0 ? U{0} : v >> (128 - length);
  }
  int places() { return static_cast<int>(random_() % 128); }

 private:
  std::mt19937_64 random_;
};

#if defined(__SIZEOF_INT128__)
using NU = unsigned __int128;
using NS = __int128;

NU native(U v) { return (NU{v.high()} << 64) | v.low(); }
U portable(NU v) { return U::from_halves(static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v)); }
U portable(NS v) { return portable(static_cast<NU>(v)); }
U bits(S v) { return v.bits(); }

constexpr int OPERATIONS = 400000;

TEST(PortableWide, UnsignedOperationsEqualTheCompilersOwn) {
  Operands operands(2601);
  for (int i = 0; i < OPERATIONS; ++i) {
    U a = operands.next(), b = operands.next();
    NU x = native(a), y = native(b);
    int places = operands.places();
    SCOPED_TRACE(hex(a) + " " + hex(b) + " " + std::to_string(places));
    ASSERT_EQ(hex(a + b), hex(portable(x + y)));
    ASSERT_EQ(hex(a - b), hex(portable(x - y)));
    ASSERT_EQ(hex(-a), hex(portable(-x)));
    ASSERT_EQ(hex(a * b), hex(portable(x * y)));
    ASSERT_EQ(hex(a & b), hex(portable(x & y)));
    ASSERT_EQ(hex(a | b), hex(portable(x | y)));
    ASSERT_EQ(hex(a ^ b), hex(portable(x ^ y)));
    ASSERT_EQ(hex(~a), hex(portable(~x)));
    ASSERT_EQ(hex(a << places), hex(portable(x << places)));
    ASSERT_EQ(hex(a >> places), hex(portable(x >> places)));
    ASSERT_EQ(a < b, x < y);
    ASSERT_EQ(a <= b, x <= y);
    ASSERT_EQ(a == b, x == y);
    ASSERT_EQ(static_cast<bool>(a), static_cast<bool>(x));
    ASSERT_EQ(leading_zeros_128(a), leading_zeros_128(x));
    ASSERT_EQ(static_cast<uint32_t>(a), static_cast<uint32_t>(x));
    ASSERT_EQ(hex(U::multiply_64(a.low(), b.high())), hex(portable(NU{a.low()} * b.high())));
    if (y != 0) {
      ASSERT_EQ(hex(a / b), hex(portable(x / y)));
      ASSERT_EQ(hex(a % b), hex(portable(x % y)));
    }
    // A divisor of 64 bits or fewer, the common case of the callers.
    U small = U::from_halves(0, b.low() | 1);
    ASSERT_EQ(hex(a / small), hex(portable(x / native(small))));
    ASSERT_EQ(hex(a % small), hex(portable(x % native(small))));
  }
}

TEST(PortableWide, SignedOperationsEqualTheCompilersOwn) {
  Operands operands(2602);
  const U MIN = U::from_halves(uint64_t{1} << 63, 0);
  for (int i = 0; i < OPERATIONS; ++i) {
    S a(operands.next()), b(operands.next());
    if (operands.places() % 2 == 0) a = -a;  // as many negative as positive of each length
    NS x = static_cast<NS>(native(a.bits())), y = static_cast<NS>(native(b.bits()));
    int places = operands.places();
    SCOPED_TRACE(hex(a.bits()) + " " + hex(b.bits()) + " " + std::to_string(places));
    // +, -, * wrap in the portable type; the built-in signed ones are computed unsigned here.
    ASSERT_EQ(hex(bits(a + b)), hex(portable(static_cast<NU>(x) + static_cast<NU>(y))));
    ASSERT_EQ(hex(bits(a - b)), hex(portable(static_cast<NU>(x) - static_cast<NU>(y))));
    ASSERT_EQ(hex(bits(a * b)), hex(portable(static_cast<NU>(x) * static_cast<NU>(y))));
    ASSERT_EQ(hex(bits(a >> places)), hex(portable(x >> places)));
    ASSERT_EQ(hex(bits(a << places)), hex(portable(static_cast<NU>(x) << places)));
    ASSERT_EQ(a < b, x < y);
    ASSERT_EQ(a > b, x > y);
    ASSERT_EQ(a == b, x == y);
    ASSERT_EQ(a < 0, x < 0);
    ASSERT_EQ(static_cast<long long>(a), static_cast<long long>(x));
    if (y != 0 && !(a.bits() == MIN && b == S(-1))) {
      ASSERT_EQ(hex(bits(a / b)), hex(portable(x / y)));
      ASSERT_EQ(hex(bits(a % b)), hex(portable(x % y)));
    }
  }
  // Conversions from the built-in integers, sign-extended.
  for (long long v : {0LL, 1LL, -1LL, LLONG_MIN, LLONG_MAX, -123456789012LL}) {
    EXPECT_EQ(hex(S(v).bits()), hex(portable(static_cast<NS>(v)))) << v;
    EXPECT_EQ(hex(U(v)), hex(portable(static_cast<NU>(v)))) << v;
  }
  EXPECT_EQ(hex(U(uint64_t{1} << 63)), hex(portable(static_cast<NU>(uint64_t{1} << 63))));
}
#endif

// Where the compiler has no 128-bit integer there is no oracle: the division is held to its
// definition, a = q * b + r with r < b (and for the signed one the built-in rules of sign).
TEST(PortableWide, DivisionMeetsItsDefinition) {
  Operands operands(2603);
  for (int i = 0; i < 100000; ++i) {
    U a = operands.next(), b = operands.next();
    if (b == 0) continue;
    SCOPED_TRACE(hex(a) + " " + hex(b));
    U q, r;
    U::divide(a, b, q, r);
    ASSERT_LT(r, b);
    ASSERT_EQ(hex(q * b + r), hex(a));
    S sa(a), sb(b);
    if (sb == S(-1) && a == U::from_halves(uint64_t{1} << 63, 0)) continue;
    S sq = sa / sb, sr = sa % sb;
    ASSERT_EQ(hex((sq * sb + sr).bits()), hex(a));
    ASSERT_TRUE(sr == 0 || (sr < 0) == (sa < 0));
    U magnitude_r = sr < 0 ? (-sr).bits() : sr.bits();
    U magnitude_b = sb < 0 ? (-sb).bits() : sb.bits();
    ASSERT_LT(magnitude_r, magnitude_b);
  }
  EXPECT_EQ(hex(U::from_halves(5, 7) / U{1}), hex(U::from_halves(5, 7)));
  EXPECT_EQ(static_cast<long long>(S(-7) / S(2)), -3);  // towards zero
  EXPECT_EQ(static_cast<long long>(S(-7) % S(2)), -1);
}
}  // namespace
