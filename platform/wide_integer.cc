#include "platform/wide_integer.h"

namespace {
// (high * 2^64 + low) / divisor with high < divisor, so that the quotient fits in 64 bits: the
// divisor normalized (its top bit set) and the quotient found in two 32-bit digits, each estimated
// from the divisor's top half and corrected at most twice (long division in base 2^32).
uint64_t divide_128_by_64(uint64_t high, uint64_t low, uint64_t divisor, uint64_t& remainder) {
  if (high == 0) {
    remainder = low % divisor;
    return low / divisor;
  }
  constexpr uint64_t BASE = uint64_t{1} << 32;
  constexpr uint64_t LOW_32 = BASE - 1;
  int shift = std::countl_zero(divisor);
  divisor <<= shift;
  uint64_t divisor_high = divisor >> 32;
  uint64_t divisor_low = divisor & LOW_32;
  uint64_t top = shift == 0 ? high : (high << shift) | (low >> (64 - shift));
  uint64_t rest = low << shift;
  uint64_t rest_high = rest >> 32;
  uint64_t rest_low = rest & LOW_32;

  uint64_t q1 = top / divisor_high;
  uint64_t r = top - q1 * divisor_high;
  while (q1 >= BASE || q1 * divisor_low > BASE * r + rest_high) {
    --q1;
    r += divisor_high;
    if (r >= BASE) break;
  }
  uint64_t middle = top * BASE + rest_high - q1 * divisor;  // modulo 2^64: the partial remainder
  uint64_t q0 = middle / divisor_high;
  r = middle - q0 * divisor_high;
  while (q0 >= BASE || q0 * divisor_low > BASE * r + rest_low) {
    --q0;
    r += divisor_high;
    if (r >= BASE) break;
  }
  remainder = (middle * BASE + rest_low - q0 * divisor) >> shift;
  return q1 * BASE + q0;
}
}  // namespace

void PortableUnsigned128::divide(PortableUnsigned128 a, PortableUnsigned128 b,
                                 PortableUnsigned128& quotient, PortableUnsigned128& remainder) {
  uint64_t rest = 0;
  if (b.high_ == 0) {
    // The top half first, then the rest of it with the bottom half: two divisions by 64 bits.
    uint64_t top = a.high_ / b.low_;
    uint64_t bottom = divide_128_by_64(a.high_ % b.low_, a.low_, b.low_, rest);
    quotient = from_halves(top, bottom);
    remainder = from_halves(0, rest);
    return;
  }
  // A divisor of 2^64 or more: the quotient fits in 64 bits. It is estimated from half the
  // dividend over the divisor's top 64 bits (normalized), which gives it exactly or one too large
  // once the normalization is undone; one step down and one correction up make it exact.
  int shift = std::countl_zero(b.high_);
  uint64_t divisor_top = (b << shift).high_;
  PortableUnsigned128 half = a >> 1;
  uint64_t estimate = divide_128_by_64(half.high_, half.low_, divisor_top, rest);
  uint64_t q = estimate >> (63 - shift);
  if (q != 0) --q;
  PortableUnsigned128 left = a - PortableUnsigned128(q) * b;
  if (left >= b) {
    ++q;
    left = left - b;
  }
  quotient = from_halves(0, q);
  remainder = left;
}
