// Reals: the 6-byte storage format (40-bit significand, exponent range 2^-128 .. 2^127) of every
// real variable, and the extended precision in which formulas are evaluated. Faults end the run:
// a division by zero with run-time error 200 (207 for 0/0), a store of 2^127 or more with 205.
#pragma once

#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "formulas are evaluated in the 80-bit extended format (64-bit significand)");

// A value in the middle of a formula: extended precision, not yet stored.
struct Extended {
  long double value;
  constexpr Extended(long double v) : value(v) {}
  constexpr Extended(int v) : value(v) {}
};

// A stored real. It can only come from store() (or a copy of another Real), so every value it
// holds is exactly representable in the 6-byte format.
class Real {
 public:
  constexpr Real() = default;
  constexpr operator Extended() const { return Extended(stored_); }
  constexpr long double value() const { return stored_; }

 private:
  long double stored_ = 0;
  friend Real store(Extended x);
  friend void split_real(Real r, uint64_t& significand, int& exponent);
};

// Rounds to the nearest 40-bit significand, halves away from zero; a magnitude below 2^-128
// becomes 0; 2^127 or more after rounding ends the run with run-time error 205.
Real store(Extended x);

// A non-zero stored value as significand * 2^exponent, the significand below 2^64 (its top bit set).
void split_real(Real r, uint64_t& significand, int& exponent);

// The exact value (negative ? -1 : 1) * significand * 2^exponent in the extended format; the
// significand has at most 64 bits and the value lies in the extended format's normal range.
Extended extended_from_parts(bool negative, uint64_t significand, int exponent);

// The nearest integer, halves to the even one, held within [-limit, limit].
long long round_to_integer(Extended x, long long limit);

// Ends the run for a division by zero: 207 when the dividend is zero too, else 200.
[[noreturn]] void division_by_zero(long double dividend);

inline Extended operator+(Extended a, Extended b) { return a.value + b.value; }
inline Extended operator-(Extended a, Extended b) { return a.value - b.value; }
inline Extended operator-(Extended a) { return -a.value; }
inline Extended operator*(Extended a, Extended b) { return a.value * b.value; }
inline Extended operator/(Extended a, Extended b) {
  if (b.value == 0) division_by_zero(a.value);
  return a.value / b.value;
}
inline bool operator<(Extended a, Extended b) { return a.value < b.value; }
inline bool operator>(Extended a, Extended b) { return a.value > b.value; }
inline bool operator<=(Extended a, Extended b) { return a.value <= b.value; }
inline bool operator>=(Extended a, Extended b) { return a.value >= b.value; }
inline bool operator==(Extended a, Extended b) { return a.value == b.value; }
inline bool operator!=(Extended a, Extended b) { return a.value != b.value; }

inline Extended magnitude(Extended a) { return a.value < 0 ? -a.value : a.value; }
