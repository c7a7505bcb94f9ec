#include "spline/reals.h"

#include <bit>
#include <cmath>
#include <limits>
#include <cstring>

#include "platform/limits.h"
#include "platform/run_end.h"
#include "spline/soft_extended.h"

namespace {
constexpr int SIGNIFICAND_BITS = 40;
constexpr int DROPPED_BITS = 64 - SIGNIFICAND_BITS;
constexpr int EXPONENT_BIAS = 16383;
constexpr int ALL_ONES_EXPONENT = 0x7FFF;

// The 80-bit extended format: a 64-bit significand with an explicit leading bit, then sign and a
// 15-bit biased exponent. value = significand / 2^63 * 2^(exponent - bias).
struct ExtendedBits {
  uint64_t significand;
  uint16_t sign_and_exponent;
};

#if SPLINE_EXTENDED_IN_SOFTWARE
ExtendedBits bits_of(Extended x) { return {x.bits().significand, x.bits().sign_and_exponent}; }
Extended value_of(ExtendedBits bits) {
  return Extended(SoftExtended{bits.significand, bits.sign_and_exponent});
}
#else
ExtendedBits bits_of(Extended x) {
  long double v = x.value();
  ExtendedBits bits;
  std::memcpy(&bits.significand, &v, sizeof bits.significand);
  std::memcpy(&bits.sign_and_exponent, reinterpret_cast<const char*>(&v) + 8,
              sizeof bits.sign_and_exponent);
  return bits;
}

Extended value_of(ExtendedBits bits) {
  long double v = 0;
  std::memcpy(&v, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &bits.sign_and_exponent,
              sizeof bits.sign_and_exponent);
  return Extended(v);
}
#endif
}  // namespace

#if SPLINE_EXTENDED_IN_SOFTWARE
// The processor's long double is another format: values pass through the exact binary value.
Extended::Extended(long double v) {
  int exponent = 0;
  long double fraction = std::frexp(v, &exponent);  // |fraction| in [0.5, 1)
  bool negative = std::signbit(v);
  if (std::isnan(v)) {
    bits_ = SOFT_EXTENDED_DEFAULT_NAN;
  } else if (std::isinf(v)) {
    bits_ = {0x8000000000000000u, static_cast<uint16_t>((negative ? SOFT_EXTENDED_SIGN : 0) | 0x7FFF)};
  } else {
    // 113 bits of a binary128 significand (or fewer) as an integer, rounded once to 64 bits.
    // Taken in two halves, each exact: the top one truncated, the rest below 2^64.
    long double scaled = std::ldexp(std::fabs(fraction), 113);
    uint64_t high = static_cast<uint64_t>(std::ldexp(scaled, -64));
    uint64_t low = static_cast<uint64_t>(scaled - std::ldexp(static_cast<long double>(high), 64));
    Unsigned128 m = wide_from_halves(high, low);
    bits_ = soft_from_scaled(negative, m, exponent - 113, false);
  }
}

long double Extended::value() const {
  SoftExtended b = bits_;
  int biased = b.sign_and_exponent & SOFT_EXTENDED_EXPONENT_MASK;
  bool negative = (b.sign_and_exponent & SOFT_EXTENDED_SIGN) != 0;
  long double v;
  if (biased == 0x7FFF)
    v = (b.significand << 1) != 0 ? std::numeric_limits<long double>::quiet_NaN()
                                  : std::numeric_limits<long double>::infinity();
  else
    v = std::ldexp(static_cast<long double>(b.significand),
                   (biased == 0 ? 1 : biased) - SOFT_EXTENDED_BIAS - 63);
  return negative ? -v : v;
}
#else
long double Extended::value() const { return value_; }
#endif

int store_rounded(bool negative, uint64_t significand, int biased, Real& result) {
  // Round to 40 bits, halves away from zero: add the first dropped bit to the kept ones.
  uint64_t kept = (significand >> DROPPED_BITS) + ((significand >> (DROPPED_BITS - 1)) & 1);
  int top = biased - EXPONENT_BIAS;  // the magnitude lies in [2^top, 2^(top+1))
  if (kept == uint64_t{1} << SIGNIFICAND_BITS) {
    kept >>= 1;
    ++top;
  }
  if (top >= 127) return RUNTIME_FLOATING_OVERFLOW;
  result = top >= -128 ? Real::from_kept(negative, kept, top) : Real();
  return 0;
}

int try_store(Extended x, Real& result) {
  ExtendedBits bits = bits_of(x);
  int biased = bits.sign_and_exponent & ALL_ONES_EXPONENT;
  if (biased == ALL_ONES_EXPONENT) {  // infinity or NaN: an unreported fault upstream
    bool is_nan = (bits.significand << 1) != 0;
    return is_nan ? RUNTIME_INVALID_FLOATING_OPERATION : RUNTIME_FLOATING_OVERFLOW;
  }
  if (biased == 0) {  // zero (no negative zero in the format) or far below 2^-128
    result = Real();
    return 0;
  }
  return store_rounded((bits.sign_and_exponent & 0x8000) != 0, bits.significand, biased, result);
}

void store_failed(Extended x, int error) { runtime_error_of_value(error, PLACE_STORE, x.value()); }

Extended extended_from_parts(bool negative, uint64_t significand, int exponent) {
  if (significand == 0) return Extended(0);
  int top = 63 - std::countl_zero(significand);
  ExtendedBits bits;
  bits.significand = significand << (63 - top);  // the explicit leading bit at bit 63
  bits.sign_and_exponent =
      static_cast<uint16_t>((negative ? 0x8000 : 0) | (exponent + top + EXPONENT_BIAS));
  return value_of(bits);
}

Extended extended_from_integer(uint64_t value) {
#if SPLINE_EXTENDED_IN_SOFTWARE
  return extended_from_parts(false, value, 0);
#else
  return Extended(static_cast<long double>(value));  // exact: 64 bits fit the significand
#endif
}

long long round_to_integer(Extended x, long long limit) {
#if SPLINE_EXTENDED_IN_SOFTWARE
  if (Extended(SoftExtended(soft_from_int64(limit))) < x) return limit;
  if (x < Extended(SoftExtended(soft_from_int64(-limit)))) return -limit;
  return soft_to_int64(x.bits());
#else
  long double value = x.value();
  if (value > static_cast<long double>(limit)) return limit;
  if (value < -static_cast<long double>(limit)) return -limit;
  // The default rounding, to nearest with halves to even, from the bits: no libm at start-up.
  ExtendedBits bits = bits_of(x);
  return soft_to_int64(SoftExtended{bits.significand, bits.sign_and_exponent});
#endif
}

void enter_extended_precision() {
#if !SPLINE_EXTENDED_IN_SOFTWARE && (defined(__x86_64__) || defined(__i386__))
  constexpr uint16_t PRECISION_64_BITS = 0x0300;  // the control word's precision field, bits 8-9
  uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control |= PRECISION_64_BITS;
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

bool is_zero(Real r) { return Extended(r) == Extended(0); }
bool is_negative(Real r) { return Extended(r) < Extended(0); }

void division_by_zero(Extended dividend) {
  runtime_error(dividend == Extended(0) ? RUNTIME_INVALID_FLOATING_OPERATION : RUNTIME_DIVISION_BY_ZERO,
                PLACE_DIVISION);
}
