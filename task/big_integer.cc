/*
 * Does schoolbook arithmetic on 32-bit limbs, lowest limb first, with carries, borrows and
 * remainders held in 64-bit variables. Most procedures change their first argument in place, while
 * multiply writes to a separate product. Steps that can leave zero limbs on top end in trim,
 * because compare and bit_count take the top limb to be nonzero. Decimal text comes in through
 * from_digits, which builds on multiply_add, and divide_small can take the digits out again.
 */
#include "task/big_integer.h"

namespace big {
void trim(Big& b) {
  while (b.size > 0 && b.limb[b.size - 1] == 0) --b.size;
}

void set_value(Big& b, uint64_t value) {
  b.limb[0] = static_cast<uint32_t>(value);
  b.limb[1] = static_cast<uint32_t>(value >> 32);
  b.size = 2;
  trim(b);
}

// Only the two lowest limbs are read, so a larger number gives its value modulo 2^64.
uint64_t low_64(const Big& b) {  // the number when it fits in 64 bits
  uint64_t value = 0;
  for (int i = b.size < 2 ? b.size : 2; i-- > 0;) value = value << 32 | b.limb[i];
  return value;
}

void multiply_add(Big& b, uint32_t factor, uint32_t addend) {  // b * factor + addend
  uint64_t carry = addend;
  for (int i = 0; i < b.size; ++i) {
    // At most (2^32-1)^2 + (2^32-1), which is below 2^64, so the sum cannot overflow and the next
    // carry fits in one limb.
    uint64_t product = static_cast<uint64_t>(b.limb[i]) * factor + carry;
    b.limb[i] = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) b.limb[b.size++] = static_cast<uint32_t>(carry);
}

void multiply_small(Big& b, uint32_t factor) { multiply_add(b, factor, 0); }

uint32_t divide_small(Big& b, uint32_t divisor) {  // returns the remainder
  uint64_t remainder = 0;
  for (int i = b.size - 1; i >= 0; --i) {
    // The remainder is below divisor, so each quotient fits in a limb. 2^32 / 10: the top limb
    // gives 0 remainder 1, the lower one 429496729 remainder 6.
    uint64_t part = (remainder << 32) | b.limb[i];
    b.limb[i] = static_cast<uint32_t>(part / divisor);
    remainder = part % divisor;
  }
  trim(b);
  return static_cast<uint32_t>(remainder);
}

int bit_count(const Big& b) {
  if (b.size == 0) return 0;
  int count = (b.size - 1) * 32;
  for (uint32_t top = b.limb[b.size - 1]; top != 0; top >>= 1) ++count;
  return count;
}

bool bit(const Big& b, int index) {
  int word = index / 32;
  return word < b.size && ((b.limb[word] >> (index % 32)) & 1u) != 0;
}

bool any_below(const Big& b, int count) {  // whether one of the bits [0, count) is set
  int words = count / 32 < b.size ? count / 32 : b.size;
  for (int i = 0; i < words; ++i)
    // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult): i < words <= b.size, set
    if (b.limb[i] != 0) return true;
  int rest = count % 32;
  return rest != 0 && words < b.size && (b.limb[words] & ((1u << rest) - 1)) != 0;
}

void shift_left(Big& b, int count) {
  if (b.size == 0) return;
  int words = count / 32;
  int rest = count % 32;
  int size = b.size;
  // A whole-limb shift goes apart, since the other branch would shift a 32-bit value by 32, which
  // is undefined.
  if (rest == 0) {
    for (int i = size - 1; i >= 0; --i) b.limb[i + words] = b.limb[i];
    b.size = size + words;
  } else {
    uint32_t top = b.limb[size - 1] >> (32 - rest);
    // From the top down, so that in place no limb is overwritten before it has been read.
    for (int i = size - 1; i > 0; --i)
      b.limb[i + words] = (b.limb[i] << rest) | (b.limb[i - 1] >> (32 - rest));
    b.limb[words] = b.limb[0] << rest;
    b.size = size + words;
    if (top != 0) b.limb[b.size++] = top;
  }
  for (int i = 0; i < words; ++i) b.limb[i] = 0;
}

void shift_right(Big& b, int count) {
  int words = count / 32;
  int rest = count % 32;
  if (words >= b.size) {
    b.size = 0;
    return;
  }
  int size = b.size - words;
  for (int i = 0; i < size; ++i) {
    uint32_t low = b.limb[i + words];
    if (rest != 0) {
      uint32_t high = i + 1 < size ? b.limb[i + words + 1] << (32 - rest) : 0;
      low = (low >> rest) | high;
    }
    b.limb[i] = low;
  }
  b.size = size;
  trim(b);
}

int compare(const Big& a, const Big& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size; i-- > 0;)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

void subtract(Big& a, const Big& b) {  // a >= b
  int64_t borrow = 0;
  // Each limb of both numbers is read before it is written, so a and b may be the same object.
  for (int i = 0; i < a.size; ++i) {
    int64_t difference = static_cast<int64_t>(a.limb[i]) - borrow -
                         (i < b.size ? static_cast<int64_t>(b.limb[i]) : 0);
    borrow = difference < 0 ? 1 : 0;
    a.limb[i] = static_cast<uint32_t>(difference + (borrow << 32));
  }
  trim(a);
}

void multiply(const Big& a, const Big& b, Big& product) {
  // The product is zeroed before a and b are read, so it must be neither of them.
  product.size = a.size + b.size;
  for (int i = 0; i < product.size; ++i) product.limb[i] = 0;
  for (int i = 0; i < a.size; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < b.size; ++j) {
      // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult): i + j < product.size, zeroed above
      uint64_t sum = static_cast<uint64_t>(a.limb[i]) * b.limb[j] + product.limb[i + j] + carry;
      product.limb[i + j] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    // Earlier rows reached only index i - 1 + b.size, so this limb is still 0 and the addition
    // cannot overflow.
    product.limb[i + b.size] += static_cast<uint32_t>(carry);
  }
  trim(product);
}

void power_of_ten(Big& power, int count) {
  set_value(power, 1);
  // 10^9 is the largest power of ten that fits in a limb.
  for (; count >= 9; count -= 9) multiply_small(power, 1000000000u);
  uint32_t rest = 1;
  for (; count > 0; --count) rest *= 10;
  multiply_small(power, rest);
}

void from_digits(Big& value, const char* digits, size_t count) {
  value.size = 0;
  size_t i = 0;
  while (i < count) {
    // The factor follows the digits taken, so a short last group scales correctly: "4294967296"
    // gives 429496729, then 429496729 * 10 + 6.
    uint32_t factor = 1;
    uint32_t part = 0;
    for (int k = 0; k < 9 && i < count; ++k, ++i) {
      factor *= 10;
      part = part * 10 + static_cast<uint32_t>(digits[i] - '0');
    }
    multiply_add(value, factor, part);
  }
}
}  // namespace big
