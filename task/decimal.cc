#include "task/decimal.h"

#include <vector>

namespace {
constexpr int SMALLEST_EXPONENT = -16382 - 63;  // of the significand's lowest bit, normal values
constexpr int LARGEST_EXPONENT = 16383 - 63;

// A non-negative integer of any size, 32-bit limbs, the lowest first.
struct Big {
  std::vector<uint32_t> limb;

  bool zero() const { return limb.empty(); }
  void trim() {
    while (!limb.empty() && limb.back() == 0) limb.pop_back();
  }
  void multiply_add(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& l : limb) {
      uint64_t product = static_cast<uint64_t>(l) * factor + carry;
      l = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limb.push_back(static_cast<uint32_t>(carry));
  }
  int bits() const {
    if (limb.empty()) return 0;
    int count = static_cast<int>(limb.size() - 1) * 32;
    for (uint32_t top = limb.back(); top != 0; top >>= 1) ++count;
    return count;
  }
  bool bit(int index) const {
    size_t word = static_cast<size_t>(index) / 32;
    return word < limb.size() && ((limb[word] >> (index % 32)) & 1u) != 0;
  }
  void shift_left(int count) {
    if (limb.empty() || count == 0) return;
    limb.insert(limb.begin(), static_cast<size_t>(count / 32), 0u);
    int rest = count % 32;
    if (rest == 0) return;
    uint32_t carry = 0;
    for (uint32_t& l : limb) {
      uint32_t next = l >> (32 - rest);
      l = (l << rest) | carry;
      carry = next;
    }
    if (carry != 0) limb.push_back(carry);
  }
  void shift_right(int count) {
    size_t words = static_cast<size_t>(count / 32);
    if (words >= limb.size()) {
      limb.clear();
      return;
    }
    limb.erase(limb.begin(), limb.begin() + static_cast<long>(words));
    int rest = count % 32;
    if (rest != 0) {
      for (size_t i = 0; i < limb.size(); ++i) {
        uint32_t high = i + 1 < limb.size() ? limb[i + 1] << (32 - rest) : 0;
        limb[i] = (limb[i] >> rest) | high;
      }
    }
    trim();
  }
  // The bits [from, from + 64) as a number, and whether any bit below `from` is set.
  uint64_t bits_from(int from, bool& lower_set) const {
    uint64_t value = 0;
    for (int i = 63; i >= 0; --i) value = (value << 1) | (bit(from + i) ? 1u : 0u);
    lower_set = false;
    for (int i = 0; i < from && !lower_set; ++i) lower_set = bit(i);
    return value;
  }
};

int compare(const Big& a, const Big& b) {
  if (a.limb.size() != b.limb.size()) return a.limb.size() < b.limb.size() ? -1 : 1;
  for (size_t i = a.limb.size(); i-- > 0;)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

void subtract(Big& a, const Big& b) {  // a >= b
  int64_t borrow = 0;
  for (size_t i = 0; i < a.limb.size(); ++i) {
    int64_t difference = static_cast<int64_t>(a.limb[i]) - borrow -
                         (i < b.limb.size() ? static_cast<int64_t>(b.limb[i]) : 0);
    borrow = difference < 0 ? 1 : 0;
    a.limb[i] = static_cast<uint32_t>(difference + (borrow << 32));
  }
  a.trim();
}

Big power_of_ten(int count) {
  Big power;
  power.limb.push_back(1);
  for (; count >= 9; count -= 9) power.multiply_add(1000000000u, 0);
  uint32_t rest = 1;
  for (; count > 0; --count) rest *= 10;
  power.multiply_add(rest, 0);
  return power;
}

// Rounds a significand of 64 bits plus the next bit (half) and whether more lie below (sticky),
// ties to even; a carry out of the top adds one to the exponent.
void round_to_even(uint64_t& significand, int& exponent, bool half, bool sticky) {
  if (half && (sticky || (significand & 1u) != 0)) {
    // cppcheck-suppress knownConditionTrueFalse ; 2^64 - 1 carries out of the top
    if (++significand == 0) {
      significand = uint64_t{1} << 63;
      ++exponent;
    }
  }
}
}  // namespace

bool decimal_to_binary(const char* digits, size_t count, int scale, uint64_t& significand,
                       int& exponent) {
  significand = 0;
  exponent = 0;
  // Far below the range the answer needs no arithmetic: the value lies below 10^(count + scale).
  if (static_cast<long>(count) + scale < -4960) return true;  // below 2^-16445: zero
  Big value;
  for (size_t i = 0; i < count; ++i) value.multiply_add(10, static_cast<uint32_t>(digits[i] - '0'));
  value.trim();
  if (value.zero()) return true;
  // value * 10^scale >= 2^(bits - 1) * 2^(scale * 3.3219) (log2(10) > 3.3219): at or above 2^16384
  // nothing is left to round.
  if (scale > 0 && value.bits() - 1 + static_cast<long>(scale) * 33219 / 10000 >= 16384) return false;
  bool half = false;
  bool sticky = false;
  if (scale >= 0) {
    Big power = power_of_ten(scale);
    Big product;  // value * 10^scale
    product.limb.assign(value.limb.size() + power.limb.size(), 0u);
    for (size_t i = 0; i < value.limb.size(); ++i) {
      uint64_t carry = 0;
      for (size_t j = 0; j < power.limb.size(); ++j) {
        uint64_t sum = static_cast<uint64_t>(value.limb[i]) * power.limb[j] + product.limb[i + j] + carry;
        product.limb[i + j] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
      }
      product.limb[i + power.limb.size()] += static_cast<uint32_t>(carry);
    }
    product.trim();
    int bits = product.bits();
    if (bits <= 64) {
      uint64_t whole = 0;
      for (size_t i = product.limb.size(); i-- > 0;) whole = (whole << 32) | product.limb[i];
      // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult): bits >= 1, value != 0
      significand = whole << (64 - bits);
      exponent = bits - 64;
    } else {
      bool below = false;
      significand = product.bits_from(bits - 64, below);
      half = product.bit(bits - 65);
      for (int i = 0; i < bits - 65 && !sticky; ++i) sticky = product.bit(i);
      exponent = bits - 64;
    }
  } else {
    // value / 10^k: a quotient of 66 or 67 bits from the numerator or the denominator shifted,
    // the rest sticky.
    Big numerator = value;
    Big denominator = power_of_ten(-scale);
    int shift = denominator.bits() - value.bits() + 66;
    if (shift >= 0)
      numerator.shift_left(shift);
    else
      denominator.shift_left(-shift);
    // Long division, one bit at a time, from the first place where the quotient can have a bit:
    // the bits above it are the remainder to start with.
    unsigned __int128 quotient = 0;
    int first = numerator.bits() - denominator.bits();
    Big remainder = numerator;
    remainder.shift_right(first + 1);
    for (int i = first; i >= 0; --i) {
      remainder.shift_left(1);
      if (numerator.bit(i)) {
        if (remainder.zero()) remainder.limb.push_back(1);
        else remainder.limb[0] |= 1u;
      }
      quotient <<= 1;
      if (compare(remainder, denominator) >= 0) {
        subtract(remainder, denominator);
        quotient |= 1;
      }
    }
    int bits = 0;
    for (unsigned __int128 q = quotient; q != 0; q >>= 1) ++bits;
    int drop = bits - 64;  // at least 2 by the choice of shift
    // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult): drop >= 2, as above
    significand = static_cast<uint64_t>(quotient >> drop);
    half = ((quotient >> (drop - 1)) & 1) != 0;
    unsigned __int128 below_half = quotient & ((static_cast<unsigned __int128>(1) << (drop - 1)) - 1);
    sticky = below_half != 0 || !remainder.zero();
    exponent = drop - shift;
  }
  round_to_even(significand, exponent, half, sticky);
  if (exponent > LARGEST_EXPONENT) return false;
  if (exponent < SMALLEST_EXPONENT) significand = 0, exponent = 0;  // storage makes it 0 anyway
  return true;
}
