// The x87 80-bit extended format in software, bit for bit as x87, for processors without it.
// Never fails: invalid gives the default NaN, overflow and x/0 infinity, a bad integer INT64_MIN.
//
// +, -, *, /, negation, comparisons and conversions (from integers, doubles and wide scaled
// integers; to int64_t as llrint).
//
// Rounding is to nearest, ties to even, at 64 bits (x87's precision control as Linux sets it), once
// per operation; denormal results are rounded at the denormal position (gradual underflow), as
// x87 does with its exceptions masked.
//
// The encoding (docs/soft-extended.md):
//   value = significand / 2^63 * 2^(biased exponent - 16383), sign in bit 15 of sign_and_exponent;
//   biased exponent 0: zero or a denormal, value = significand * 2^-16445;
//   biased exponent 0x7FFF: infinity (significand 0x8000000000000000) or a NaN (quiet: bit 62 set).
// Encodings x87 refuses as operands (an exponent other than 0 with the leading bit clear:
// unnormals, pseudo-infinities, pseudo-NaNs) are invalid, as on x87: arithmetic gives the default
// NaN, a comparison is unordered, a conversion to int64_t the indefinite. Results are always
// canonical: a pseudo-denormal operand (exponent 0, leading bit set) is read as the value it stands
// for (that of exponent 1) and never produced.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/wide_integer.h"

struct SoftExtended {
  uint64_t significand;        // the leading bit is explicit (bit 63)
  uint16_t sign_and_exponent;  // bit 15 the sign, bits 14..0 the exponent biased by 16383
};

constexpr uint16_t SOFT_EXTENDED_SIGN = 0x8000;
constexpr uint16_t SOFT_EXTENDED_EXPONENT_MASK = 0x7FFF;
constexpr int SOFT_EXTENDED_BIAS = 16383;

// The default NaN ("real indefinite") of x87's invalid operations: negative and quiet.
constexpr SoftExtended SOFT_EXTENDED_DEFAULT_NAN = {0xC000000000000000, 0xFFFF};
// What a conversion to int64_t gives for a NaN, an infinity or a value out of range.
constexpr int64_t SOFT_EXTENDED_INTEGER_INDEFINITE = INT64_MIN;

// a + b, a - b, a * b, a / b, each rounded once to 64 bits (denormal results at the denormal
// position), as x87's FADD, FSUB, FMUL, FDIV. A NaN operand gives that NaN made quiet (of two,
// the quiet one, else the one with the larger significand, else the positive one); 0/0, inf/inf,
// inf - inf and 0 * inf give the default NaN; x/0 for a non-zero x gives infinity with the sign
// of x times the sign of 0; an exact zero sum is +0 unless both addends are -0.
SoftExtended soft_add(SoftExtended a, SoftExtended b);
SoftExtended soft_sub(SoftExtended a, SoftExtended b);
SoftExtended soft_mul(SoftExtended a, SoftExtended b);
SoftExtended soft_div(SoftExtended a, SoftExtended b);

// -a: the sign bit flipped, whatever a holds (FCHS).
constexpr SoftExtended soft_neg(SoftExtended a) {
  return {a.significand, static_cast<uint16_t>(a.sign_and_exponent ^ SOFT_EXTENDED_SIGN)};
}

// The order of two values: -0 and +0 are equal; a NaN or a refused encoding is unordered with
// everything, itself included.
enum class SoftOrder { LESS, EQUAL, GREATER, UNORDERED };
SoftOrder soft_compare(SoftExtended a, SoftExtended b);

// a < b, a <= b, a == b of long double: false whenever the two are unordered.
inline bool soft_less(SoftExtended a, SoftExtended b) {
  return soft_compare(a, b) == SoftOrder::LESS;
}
inline bool soft_less_equal(SoftExtended a, SoftExtended b) {
  SoftOrder order = soft_compare(a, b);
  return order == SoftOrder::LESS || order == SoftOrder::EQUAL;
}
inline bool soft_equal(SoftExtended a, SoftExtended b) {
  return soft_compare(a, b) == SoftOrder::EQUAL;
}

// Integers are exact in the format (64 significant bits); 0 becomes +0.
constexpr SoftExtended soft_from_int64(int64_t v) {
  uint16_t sign = v < 0 ? SOFT_EXTENDED_SIGN : 0;
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (magnitude == 0) return {0, 0};
  int shift = std::countl_zero(magnitude);
  return {magnitude << shift, static_cast<uint16_t>(sign | (SOFT_EXTENDED_BIAS + 63 - shift))};
}
constexpr SoftExtended soft_from_int32(int32_t v) { return soft_from_int64(v); }
constexpr SoftExtended soft_from_uint64(uint64_t v) {
  if (v == 0) return {0, 0};
  int shift = std::countl_zero(v);
  return {v << shift, static_cast<uint16_t>(SOFT_EXTENDED_BIAS + 63 - shift)};
}

// A double, exactly (FLD of a 64-bit operand): a signalling NaN comes back quiet.
SoftExtended soft_from_double(double v);

// The nearest int64_t, halves to the even one, as llrint (FISTP with 64 bits); a NaN, an infinity,
// a refused encoding or a result beyond int64_t gives SOFT_EXTENDED_INTEGER_INDEFINITE.
int64_t soft_to_int64(SoftExtended a);

// (negative ? -1 : 1) * (m + t) * 2^exponent rounded once to 64 bits, ties to even, with gradual
// underflow and overflow to infinity as the operations; t is 0 without sticky, else a positive
// amount below 1 (the bits cut off below m). With sticky the result is the correct rounding of
// every value strictly between m * 2^exponent and (m + 1) * 2^exponent when m >= 2^64 (or the
// result is a denormal with exponent < -16445); otherwise t counts as infinitesimal. m = 0 gives
// a zero of the given sign. Any exponent is taken.
SoftExtended soft_from_scaled(bool negative, Unsigned128 m, int exponent, bool sticky);
