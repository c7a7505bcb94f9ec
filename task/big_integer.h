// Non-negative integers of up to 17 920 bits over fixed arrays of 32-bit limbs: the arithmetic
// that exact decimal conversion needs (task/decimal.h). Nothing fails; a caller keeps every value
// within BIG_LIMBS limbs (the largest in use needs 538).
#pragma once

#include <cstddef>
#include <cstdint>

namespace big {
// A non-negative integer of up to BIG_LIMBS 32-bit limbs, the lowest first. `size` limbs are in
// use, the highest of them not zero (0 is the number 0); the limbs above them are never read, so a
// new one costs nothing. The largest is the numerator of decimal_to_binary's long division:
// 10^(4960 + DECIMAL_DIGITS_MAX) has 17142 bits, with 66 more for the quotient (538 limbs).
constexpr int BIG_LIMBS = 560;
struct Big {
  uint32_t limb[BIG_LIMBS];
  int size = 0;
};

void trim(Big& b);                                        // drops the zero limbs at the top
void set_value(Big& b, uint64_t value);
uint64_t low_64(const Big& b);                            // the number when it fits in 64 bits
void multiply_add(Big& b, uint32_t factor, uint32_t addend);  // b * factor + addend
void multiply_small(Big& b, uint32_t factor);
uint32_t divide_small(Big& b, uint32_t divisor);          // returns the remainder
int bit_count(const Big& b);
bool bit(const Big& b, int index);
bool any_below(const Big& b, int count);                  // whether one of the bits [0, count) is set
void shift_left(Big& b, int count);
void shift_right(Big& b, int count);
int compare(const Big& a, const Big& b);                  // -1, 0 or 1
void subtract(Big& a, const Big& b);                      // a - b, for a >= b
void multiply(const Big& a, const Big& b, Big& product);
void power_of_ten(Big& power, int count);                 // 10^count
// The number that decimal digits ('0' to '9') write, nine at a time.
void from_digits(Big& value, const char* digits, size_t count);
}  // namespace big
