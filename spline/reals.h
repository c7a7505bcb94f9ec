// Reals: the 6-byte storage format (40-bit significand, exponent range 2^-128 .. 2^127) of every
// real variable, and the extended precision in which formulas are evaluated. Faults end the run:
// a division by zero with run-time error 200 (207 for 0/0), a store of 2^127 or more with 205.
//
// The extended format is x87's 80-bit one (64-bit significand, round to nearest, ties to even):
// the processor's own `long double` on x86 (x86-64, i386), else (every other processor, or with
// SPLINE_SOFT_EXTENDED) the software realization of spline/soft_extended.h, which gives the same
// bits. Only this module knows which.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

// The processor's own only on x86 (x86-64, i386), whose long double is x87's format in x87's byte
// layout: another processor's format of the same parameters (m68k's 96-bit one) is not taken.
#if defined(SPLINE_SOFT_EXTENDED)
#define SPLINE_EXTENDED_IN_SOFTWARE 1
#elif (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define SPLINE_EXTENDED_IN_SOFTWARE 0
#else
#define SPLINE_EXTENDED_IN_SOFTWARE 1
#endif

#if SPLINE_EXTENDED_IN_SOFTWARE
#include "spline/soft_extended.h"
#endif

// A value in the middle of a formula: extended precision, not yet stored.
class Extended {
 public:
#if SPLINE_EXTENDED_IN_SOFTWARE
  Extended(long double v);  // rounded to nearest where long double is another format
#else
  constexpr Extended(long double v) : value_(v) {}
#endif
  constexpr Extended(int v)
#if SPLINE_EXTENDED_IN_SOFTWARE
      : bits_(soft_from_int32(v)) {}
#else
      : value_(v) {}
#endif
  // The value as this processor's long double (exact on x86; on wider formats too): for tests and
  // for showing, never for computing.
  long double value() const;

#if SPLINE_EXTENDED_IN_SOFTWARE
  explicit constexpr Extended(SoftExtended bits) : bits_(bits) {}
  constexpr SoftExtended bits() const { return bits_; }

 private:
  SoftExtended bits_;
#else
  constexpr long double raw() const { return value_; }

 private:
  long double value_;
#endif
};

#if SPLINE_EXTENDED_IN_SOFTWARE
inline Extended operator+(Extended a, Extended b) { return Extended(soft_add(a.bits(), b.bits())); }
inline Extended operator-(Extended a, Extended b) { return Extended(soft_sub(a.bits(), b.bits())); }
inline Extended operator-(Extended a) { return Extended(soft_neg(a.bits())); }
inline Extended operator*(Extended a, Extended b) { return Extended(soft_mul(a.bits(), b.bits())); }
inline Extended divide(Extended a, Extended b) { return Extended(soft_div(a.bits(), b.bits())); }
inline bool operator<(Extended a, Extended b) { return soft_less(a.bits(), b.bits()); }
inline bool operator==(Extended a, Extended b) { return soft_equal(a.bits(), b.bits()); }
#else
inline Extended operator+(Extended a, Extended b) { return a.raw() + b.raw(); }
inline Extended operator-(Extended a, Extended b) { return a.raw() - b.raw(); }
inline Extended operator-(Extended a) { return -a.raw(); }
inline Extended operator*(Extended a, Extended b) { return a.raw() * b.raw(); }
inline Extended divide(Extended a, Extended b) { return a.raw() / b.raw(); }
inline bool operator<(Extended a, Extended b) { return a.raw() < b.raw(); }
inline bool operator==(Extended a, Extended b) { return a.raw() == b.raw(); }
#endif

// A stored real. It can only come from store() (or a copy of another Real), so every value it
// holds is exactly representable in the 6-byte format.
class Real {
 public:
  Real() = default;
  operator Extended() const { return stored_; }
  long double value() const { return stored_.value(); }

 private:
  Extended stored_ = 0;
  friend Real store(Extended x);
  friend Real store_from_bits(Extended x);
  friend int try_store(Extended x, Real& r);
  friend bool store_by_double(Extended x, Real& r);
  friend void split_real(Real r, uint64_t& significand, int& exponent);
  friend void real_parts(const Real& r, bool& negative, uint64_t& significand, int& exponent);
  friend int try_store_parts(bool negative, uint64_t significand, int exponent, Real& r);
  friend int try_store_normalized(bool negative, uint64_t significand, int exponent, Real& r);
};

// Rounds to the nearest 40-bit significand, halves away from zero; a magnitude below 2^-128
// becomes 0; 2^127 or more after rounding ends the run with run-time error 205.
inline Real store(Extended x);
// store from the 80-bit value's bits, for every value.
Real store_from_bits(Extended x);
// store's rounding without the trip of the 80-bit value through memory, where the x87 unit is
// the format (x86): x rounded to a double (53 bits, to nearest) keeps x's first 41 bits unless
// the rounding carried into them, which only happens when it went up (|x| < |d|) with the
// double's last 12 bits all zero; then one is taken back from the 41 bits. True with the stored
// value in r; false (r unchanged) where the double cannot tell: a NaN, an infinity, a carry into
// the exponent, 2^127 or more (for store's error), and everywhere the format is in software.
inline bool store_by_double(Extended x, Real& r) {
#if SPLINE_EXTENDED_IN_SOFTWARE
  (void)x;
  (void)r;
  return false;
#else
  double d = static_cast<double>(x.raw());
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  constexpr uint64_t FRACTION = (uint64_t{1} << 52) - 1;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0) {  // 0, or far below 2^-128
    r = Real();
    return true;
  }
  if (biased == 0x7FF) return false;
  uint64_t fraction = bits & FRACTION;
  bool negative = (bits >> 63) != 0;
  if ((fraction & 0xFFF) == 0 && (negative ? d < x.raw() : d > x.raw())) {
    if (fraction == 0) return false;  // the carry reached the exponent
    fraction -= 0x1000;
  }
  // The 40 kept bits (the leading one and 39 of the fraction's), plus the next one: halves away.
  uint64_t kept = ((uint64_t{1} << 39) | (fraction >> 13)) + ((fraction >> 12) & 1);
  int exponent = biased - 1023;
  if (kept == uint64_t{1} << 40) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent >= 127) return false;
  if (exponent < -128) {
    r = Real();
    return true;
  }
  uint64_t stored_bits = (bits & (uint64_t{1} << 63)) |
                         (static_cast<uint64_t>(exponent + 1023) << 52) |
                         ((kept & ((uint64_t{1} << 39) - 1)) << 13);
  double stored;
  std::memcpy(&stored, &stored_bits, sizeof stored);
  r.stored_ = Extended(static_cast<long double>(stored));
  return true;
#endif
}

inline Real store(Extended x) {
  Real r;
  if (store_by_double(x, r)) return r;
  return store_from_bits(x);
}
// The same without the end: 0 with the stored value in r, or the run-time error (205, or 207 for
// a NaN) that store would end with, r unchanged.
int try_store(Extended x, Real& r);

// A non-zero stored value as significand * 2^exponent, the significand below 2^64 (its top bit set).
void split_real(Real r, uint64_t& significand, int& exponent);

// Any stored value as (negative ? -1 : 1) * significand * 2^exponent, the significand below 2^64
// with its top bit set (its low 24 bits zero); zero gives significand 0, exponent 0 and not negative.
// Taken from the bytes in memory, without the extended arithmetic.
inline void real_parts(const Real& r, bool& negative, uint64_t& significand, int& exponent) {
#if SPLINE_EXTENDED_IN_SOFTWARE
  SoftExtended bits = r.stored_.bits();
  uint16_t sign_and_exponent = bits.sign_and_exponent;
  significand = bits.significand;
#else
  // x87's layout: the 64-bit significand, then the sign and the 15-bit biased exponent.
  uint16_t sign_and_exponent;
  std::memcpy(&significand, &r.stored_, sizeof significand);
  std::memcpy(&sign_and_exponent, reinterpret_cast<const char*>(&r.stored_) + 8,
              sizeof sign_and_exponent);
#endif
  negative = (sign_and_exponent & 0x8000) != 0;
  exponent = significand == 0 ? 0 : (sign_and_exponent & 0x7FFF) - 16383 - 63;
}

// try_store of (negative ? -1 : 1) * significand * 2^exponent (significand not 0; the value in the
// extended format's normal range, significand at most 64 bits), with the same result and errors,
// from the integers alone: what a reading that finds the rounded parts itself stores.
int try_store_parts(bool negative, uint64_t significand, int exponent, Real& r);
// The same for a significand with its top bit set, inline where the x87 unit is the format: the
// stored value goes to it as a double (exact: 40 bits), which it loads as it was written.
inline int try_store_normalized(bool negative, uint64_t significand, int exponent, Real& r) {
#if !SPLINE_EXTENDED_IN_SOFTWARE
  uint64_t kept = (significand >> 24) + ((significand >> 23) & 1);
  int top = exponent + 63;  // the magnitude lies in [2^top, 2^(top+1))
  if (kept == uint64_t{1} << 40) {
    kept >>= 1;
    ++top;
  }
  if (top >= -128 && top < 127) {
    uint64_t stored_bits = (negative ? uint64_t{1} << 63 : 0) |
                           (static_cast<uint64_t>(top + 1023) << 52) |
                           ((kept & ((uint64_t{1} << 39) - 1)) << 13);
    double stored;
    std::memcpy(&stored, &stored_bits, sizeof stored);
    r.stored_ = Extended(static_cast<long double>(stored));
    return 0;
  }
#endif
  return try_store_parts(negative, significand, exponent, r);
}

// The exact value (negative ? -1 : 1) * significand * 2^exponent in the extended format; the
// significand has at most 64 bits and the value lies in the extended format's normal range.
Extended extended_from_parts(bool negative, uint64_t significand, int exponent);

// The exact value of a 64-bit unsigned integer in the extended format.
Extended extended_from_integer(uint64_t value);

// The nearest integer, halves to the even one, held within [-limit, limit].
long long round_to_integer(Extended x, long long limit);

bool is_zero(Real r);
bool is_negative(Real r);

// Makes this thread evaluate formulas in the full extended format: where that is the x87 unit,
// its precision control is set to the 64-bit significand (a thread that Windows creates starts
// at 53 bits); elsewhere, and in the software format, nothing. Called where a run starts.
void enter_extended_precision();

// Ends the run for a division by zero: 207 when the dividend is zero too, else 200.
[[noreturn]] void division_by_zero(Extended dividend);

inline Extended operator/(Extended a, Extended b) {
  if (b == Extended(0)) division_by_zero(a);
  return divide(a, b);
}
inline bool operator>(Extended a, Extended b) { return b < a; }
inline bool operator<=(Extended a, Extended b) { return a < b || a == b; }
inline bool operator>=(Extended a, Extended b) { return b < a || a == b; }
inline bool operator!=(Extended a, Extended b) { return !(a == b); }

inline Extended magnitude(Extended a) { return a < Extended(0) ? -a : a; }
