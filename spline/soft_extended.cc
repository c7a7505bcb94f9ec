#include "spline/soft_extended.h"

#include <cstring>

namespace {
using Wide = Unsigned128;

constexpr uint64_t LEADING_BIT = uint64_t{1} << 63;
constexpr uint64_t QUIET_BIT = uint64_t{1} << 62;
constexpr int MAX_BIASED = SOFT_EXTENDED_EXPONENT_MASK;  // infinities and NaNs
// The unbiased exponent of a denormal's place 2^63 (that of the smallest normal).
constexpr int MIN_NORMAL_EXPONENT = 1 - SOFT_EXTENDED_BIAS;

enum class Kind { ZERO, FINITE, INFINITE, NOT_A_NUMBER, REFUSED };

// An operand taken apart. FINITE: value = significand * 2^(exponent - 63) with the significand's
// top bit set (a denormal is normalized here, its exponent going below MIN_NORMAL_EXPONENT).
struct Unpacked {
  Kind kind;
  bool negative;
  int exponent;
  uint64_t significand;
};

Unpacked unpack(SoftExtended x) {
  Unpacked u{Kind::FINITE, (x.sign_and_exponent & SOFT_EXTENDED_SIGN) != 0, 0, x.significand};
  int biased = x.sign_and_exponent & SOFT_EXTENDED_EXPONENT_MASK;
  if (biased == MAX_BIASED) {
    if ((x.significand & LEADING_BIT) == 0)
      u.kind = Kind::REFUSED;  // pseudo-infinity, pseudo-NaN
    else
      u.kind = (x.significand << 1) == 0 ? Kind::INFINITE : Kind::NOT_A_NUMBER;
    return u;
  }
  if (biased == 0) {
    if (x.significand == 0) {
      u.kind = Kind::ZERO;
      return u;
    }
    int shift = std::countl_zero(x.significand);  // 0 for a pseudo-denormal
    u.significand <<= shift;
    u.exponent = MIN_NORMAL_EXPONENT - shift;
    return u;
  }
  if ((x.significand & LEADING_BIT) == 0) u.kind = Kind::REFUSED;  // unnormal
  u.exponent = biased - SOFT_EXTENDED_BIAS;
  return u;
}

uint16_t sign_bits(bool negative) { return negative ? SOFT_EXTENDED_SIGN : 0; }

SoftExtended zero(bool negative) { return {0, sign_bits(negative)}; }

SoftExtended infinity(bool negative) {
  return {LEADING_BIT, static_cast<uint16_t>(sign_bits(negative) | MAX_BIASED)};
}

// Rounds (significand + t) * 2^(exponent - 127) to the format, t being 0 without sticky and an
// amount in (0, 1) with it. The significand's top bit (127) must be set. The 64 bits kept are the
// top ones, or fewer in the denormal range, where the value is first shifted right to the place of
// 2^-16445 (the bits shifted out joining sticky): one rounding, at the denormal position, as x87.
SoftExtended round_and_pack(bool negative, int64_t exponent, Wide significand, bool sticky) {
  int64_t biased = exponent + SOFT_EXTENDED_BIAS;
  if (biased >= MAX_BIASED) return infinity(negative);  // rounding only makes it larger
  if (biased <= 0) {
    int64_t shift = 1 - biased;
    if (shift >= 128) {
      sticky = sticky || significand != 0;
      significand = 0;
    } else {
      sticky = sticky || (significand << (128 - shift)) != 0;
      significand >>= shift;
    }
    biased = 0;
  }
  uint64_t kept = static_cast<uint64_t>(significand >> 64);
  uint64_t rest = static_cast<uint64_t>(significand);  // the first bit below: guard, then sticky
  bool up = rest > LEADING_BIT || (rest == LEADING_BIT && (sticky || (kept & 1) != 0));
  if (up && kept == ~uint64_t{0}) {  // a carry out of 64 bits: the next power of two
    kept = LEADING_BIT;
    ++biased;
  } else if (up) {
    ++kept;
  }
  if (biased == 0 && (kept & LEADING_BIT) != 0) biased = 1;  // a denormal rounded up to a normal
  if (biased >= MAX_BIASED) return infinity(negative);
  return {kept, static_cast<uint16_t>(sign_bits(negative) | biased)};
}

// A finite non-zero operand in canonical form (a pseudo-denormal becomes the normal it stands for).
SoftExtended pack_exact(const Unpacked& u) {
  return round_and_pack(u.negative, u.exponent, Wide{u.significand} << 64, false);
}

bool is_nan(SoftExtended x) {
  return (x.sign_and_exponent & SOFT_EXTENDED_EXPONENT_MASK) == MAX_BIASED &&
         (x.significand & LEADING_BIT) != 0 && (x.significand << 1) != 0;
}

// The NaN that x87 passes on when one operand or both are NaNs, made quiet. Of two, the quiet
// one goes before a signalling one; its quiet bit makes its significand the larger, so one
// comparison of significands does for both rules.
SoftExtended propagate_nan(SoftExtended a, SoftExtended b) {
  SoftExtended chosen = b;
  if (is_nan(a) && is_nan(b)) {
    if (a.significand != b.significand)
      chosen = a.significand > b.significand ? a : b;
    else
      chosen = (a.sign_and_exponent & SOFT_EXTENDED_SIGN) == 0 ? a : b;
  } else if (is_nan(a)) {
    chosen = a;
  }
  chosen.significand |= QUIET_BIT;
  return chosen;
}

// a + b, b's sign flipped for a subtraction (after any NaN is passed on: FSUB keeps its sign).
SoftExtended add_or_subtract(SoftExtended a, SoftExtended b, bool subtract) {
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (x.kind == Kind::REFUSED || y.kind == Kind::REFUSED) return SOFT_EXTENDED_DEFAULT_NAN;
  if (x.kind == Kind::NOT_A_NUMBER || y.kind == Kind::NOT_A_NUMBER) return propagate_nan(a, b);
  y.negative = y.negative != subtract;
  if (x.kind == Kind::INFINITE) {
    if (y.kind == Kind::INFINITE && x.negative != y.negative) return SOFT_EXTENDED_DEFAULT_NAN;
    return infinity(x.negative);
  }
  if (y.kind == Kind::INFINITE) return infinity(y.negative);
  if (x.kind == Kind::ZERO && y.kind == Kind::ZERO) return zero(x.negative && y.negative);
  if (x.kind == Kind::ZERO) return pack_exact(y);
  if (y.kind == Kind::ZERO) return pack_exact(x);

  // x the larger in magnitude; its sign is the result's unless the sum is an exact zero.
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    Unpacked larger = y;
    y = x;
    x = larger;
  }
  // Both with their top bit at 125: two bits of room above for the carry, 62 zero bits below.
  Wide larger = Wide{x.significand} << 62;
  Wide smaller = Wide{y.significand} << 62;
  int64_t distance = int64_t{x.exponent} - y.exponent;
  if (distance >= 126) {
    smaller = 1;  // all below the larger's last bit: sticky alone
  } else if (distance > 0) {
    // The bits shifted out are kept as one sticky bit in place 0 ("jammed"): the result then
    // lies between the same two even numbers as the exact one, and every rounding point of the
    // result (at place 60 or above) is an even number, so both round alike.
    bool sticky = (smaller << (128 - distance)) != 0;
    smaller = (smaller >> distance) | Wide{sticky};
  }
  Wide sum = x.negative == y.negative ? larger + smaller : larger - smaller;
  if (sum == 0) return zero(false);  // x - x is +0 when rounding to nearest
  int shift = leading_zeros_128(sum);
  return round_and_pack(x.negative, int64_t{x.exponent} + 2 - shift, sum << shift, false);
}
}  // namespace

SoftExtended soft_add(SoftExtended a, SoftExtended b) { return add_or_subtract(a, b, false); }

SoftExtended soft_sub(SoftExtended a, SoftExtended b) { return add_or_subtract(a, b, true); }

SoftExtended soft_mul(SoftExtended a, SoftExtended b) {
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (x.kind == Kind::REFUSED || y.kind == Kind::REFUSED) return SOFT_EXTENDED_DEFAULT_NAN;
  if (x.kind == Kind::NOT_A_NUMBER || y.kind == Kind::NOT_A_NUMBER) return propagate_nan(a, b);
  bool negative = x.negative != y.negative;
  if (x.kind == Kind::INFINITE || y.kind == Kind::INFINITE) {
    if (x.kind == Kind::ZERO || y.kind == Kind::ZERO) return SOFT_EXTENDED_DEFAULT_NAN;
    return infinity(negative);
  }
  if (x.kind == Kind::ZERO || y.kind == Kind::ZERO) return zero(negative);
  // Two significands in [2^63, 2^64): the product is exact in [2^126, 2^128).
  Wide product = Wide{x.significand} * y.significand;
  int64_t exponent = int64_t{x.exponent} + y.exponent;
  if ((product >> 127) != 0) return round_and_pack(negative, exponent + 1, product, false);
  return round_and_pack(negative, exponent, product << 1, false);
}

SoftExtended soft_div(SoftExtended a, SoftExtended b) {
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (x.kind == Kind::REFUSED || y.kind == Kind::REFUSED) return SOFT_EXTENDED_DEFAULT_NAN;
  if (x.kind == Kind::NOT_A_NUMBER || y.kind == Kind::NOT_A_NUMBER) return propagate_nan(a, b);
  bool negative = x.negative != y.negative;
  if (x.kind == Kind::INFINITE) {
    if (y.kind == Kind::INFINITE) return SOFT_EXTENDED_DEFAULT_NAN;
    return infinity(negative);
  }
  if (y.kind == Kind::INFINITE) return zero(negative);
  if (y.kind == Kind::ZERO) {
    if (x.kind == Kind::ZERO) return SOFT_EXTENDED_DEFAULT_NAN;
    return infinity(negative);  // a division by zero
  }
  if (x.kind == Kind::ZERO) return zero(negative);
  // The first 64 quotient bits from a 128/64 division, the dividend shifted so that the quotient
  // lies in [2^63, 2^64); then 64 more from the remainder, and the last remainder as sticky.
  int64_t exponent = int64_t{x.exponent} - y.exponent;
  Wide dividend = Wide{x.significand} << 63;
  if (x.significand < y.significand) {
    dividend <<= 1;
    --exponent;
  }
  uint64_t high = static_cast<uint64_t>(dividend / y.significand);
  Wide rest = (dividend % y.significand) << 64;
  uint64_t low = static_cast<uint64_t>(rest / y.significand);
  bool sticky = rest % y.significand != 0;
  return round_and_pack(negative, exponent, (Wide{high} << 64) | low, sticky);
}

SoftOrder soft_compare(SoftExtended a, SoftExtended b) {
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (x.kind == Kind::REFUSED || y.kind == Kind::REFUSED || x.kind == Kind::NOT_A_NUMBER ||
      y.kind == Kind::NOT_A_NUMBER)
    return SoftOrder::UNORDERED;
  if (x.kind == Kind::ZERO && y.kind == Kind::ZERO) return SoftOrder::EQUAL;
  // Magnitudes in order: zero, the finite values by exponent, then significand (denormals were
  // normalized, so this holds for them too), infinity.
  auto below = [](const Unpacked& u, const Unpacked& v) {
    if (u.kind != v.kind) return u.kind == Kind::ZERO || v.kind == Kind::INFINITE;
    if (u.kind != Kind::FINITE) return false;
    return u.exponent < v.exponent || (u.exponent == v.exponent && u.significand < v.significand);
  };
  // Signs differ: the negative one is below (a zero of either sign too, as the other is not zero).
  if (x.negative != y.negative) return x.negative ? SoftOrder::LESS : SoftOrder::GREATER;
  if (below(x, y)) return x.negative ? SoftOrder::GREATER : SoftOrder::LESS;
  if (below(y, x)) return x.negative ? SoftOrder::LESS : SoftOrder::GREATER;
  return SoftOrder::EQUAL;
}

SoftExtended soft_from_double(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  bool negative = (bits >> 63) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    if (fraction == 0) return infinity(negative);
    return {LEADING_BIT | QUIET_BIT | (fraction << 11),
            static_cast<uint16_t>(sign_bits(negative) | MAX_BIASED)};
  }
  if (biased == 0) {
    if (fraction == 0) return zero(negative);
    return soft_from_scaled(negative, fraction, -1074, false);  // exact: 52 bits at most
  }
  return soft_from_scaled(negative, fraction | (uint64_t{1} << 52), biased - 1075, false);
}

int64_t soft_to_int64(SoftExtended a) {
  Unpacked x = unpack(a);
  if (x.kind == Kind::ZERO) return 0;
  // The indefinite is INT64_MIN, which is also the one value of magnitude 2^63 that fits: every
  // magnitude of 2^63 or more, before or after rounding, gives it.
  if (x.kind != Kind::FINITE || x.exponent >= 63) return SOFT_EXTENDED_INTEGER_INDEFINITE;
  if (x.exponent < -1) return 0;  // |a| < 1/2
  // value = significand * 2^(exponent - 63), 1 <= 63 - exponent <= 64 places below the point.
  int fraction_bits = 63 - x.exponent;
  Wide scaled = Wide{x.significand} << 64 >> fraction_bits;  // exact; the point at place 64
  uint64_t whole = static_cast<uint64_t>(scaled >> 64);
  uint64_t fraction = static_cast<uint64_t>(scaled);
  if (fraction > LEADING_BIT || (fraction == LEADING_BIT && (whole & 1) != 0)) ++whole;
  if (whole >= LEADING_BIT) return SOFT_EXTENDED_INTEGER_INDEFINITE;
  return x.negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
}

SoftExtended soft_from_scaled(bool negative, Unsigned128 m, int exponent, bool sticky) {
  if (m == 0) return zero(negative);
  int shift = leading_zeros_128(m);
  // The leading bit at place 127 - shift stands for 2^(exponent + 127 - shift).
  return round_and_pack(negative, int64_t{exponent} + 127 - shift, m << shift, sticky);
}
