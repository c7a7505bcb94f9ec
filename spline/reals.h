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

// Where the x87 unit is the format, a stored value is held as a double: every one of them is
// exactly a double (a 40-bit significand, 2^-128 <= magnitude < 2^127), which the unit loads
// exactly, and whose bytes the integer unit reads as they were written.
#if !SPLINE_EXTENDED_IN_SOFTWARE
#define SPLINE_STORED_AS_DOUBLE 1
#endif

// A stored real. It can only come from store() (or a copy of another Real), so every value it
// holds is exactly representable in the 6-byte format.
class Real {
 public:
  Real() = default;
#if SPLINE_STORED_AS_DOUBLE
  operator Extended() const { return Extended(static_cast<long double>(stored_)); }
  long double value() const { return stored_; }
#else
  operator Extended() const { return stored_; }
  long double value() const { return stored_.value(); }
#endif

 private:
#if SPLINE_STORED_AS_DOUBLE
  double stored_ = 0;
#else
  Extended stored_ = 0;
#endif
  // The value of 40 bits `kept` (the top one, bit 39, set) and of the exponent `top` of that top
  // bit, -128 <= top < 127.
  static Real from_kept(bool negative, uint64_t kept, int top) {
    Real r;
#if SPLINE_STORED_AS_DOUBLE
    uint64_t bits = (negative ? uint64_t{1} << 63 : 0) | (static_cast<uint64_t>(top + 1023) << 52) |
                    ((kept & ((uint64_t{1} << 39) - 1)) << 13);
    std::memcpy(&r.stored_, &bits, sizeof bits);
#else
    auto sign_and_exponent =
        static_cast<uint16_t>((negative ? SOFT_EXTENDED_SIGN : 0) | (top + SOFT_EXTENDED_BIAS));
    r.stored_ = Extended(SoftExtended{kept << 24, sign_and_exponent});
#endif
    return r;
  }
  friend Real store(Extended x);
  friend int try_store(Extended x, Real& r);
  friend bool store_by_double(Extended x, Real& r);
  friend void real_parts(const Real& r, bool& negative, uint64_t& significand, int& exponent);
  friend int try_store_normalized(bool negative, uint64_t significand, int exponent, Real& r);
  friend int store_rounded(bool negative, uint64_t significand, int biased, Real& r);
};

// Rounds to the nearest 40-bit significand, halves away from zero; a magnitude below 2^-128
// becomes 0; 2^127 or more after rounding ends the run with run-time error 205.
inline Real store(Extended x);
// The same without the end: 0 with the stored value in r, or the run-time error (205, or 207 for
// a NaN) that store would end with, r unchanged. From the 80-bit value's bits, for every value.
int try_store(Extended x, Real& r);

// store's rounding without the trip of the 80-bit value through memory, on x86-64 (where double
// arithmetic is the SSE unit's, never wider): x rounded to a double d (53 bits, to nearest) keeps
// x's first 41 bits unless the rounding carried into them, which only happens when it went up
// (|x| < |d|) with d's last 12 bits all zero; then one is taken back from the 41 bits. True with
// the stored value in r; false (r unchanged) where d cannot tell: a NaN, an infinity, a carry into
// the exponent, 2^127 or more (for store's error), and on every other target.
inline bool store_by_double(Extended x, Real& r) {
#if !SPLINE_STORED_AS_DOUBLE || !defined(__x86_64__)
  (void)x;
  (void)r;
  return false;
#else
  double d = static_cast<double>(x.raw());
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0) {  // 0, or far below 2^-128
    r = Real();
    return true;
  }
  if (biased == 0x7FF) return false;
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  bool negative = (bits >> 63) != 0;
  if ((fraction & 0xFFF) == 0 && (negative ? d < x.raw() : d > x.raw())) {
    if (fraction == 0) return false;  // the carry reached the exponent
    fraction -= 0x1000;
  }
  // The 40 kept bits (the leading one and 39 of the fraction's), plus the next one: halves away.
  uint64_t kept = ((uint64_t{1} << 39) | (fraction >> 13)) + ((fraction >> 12) & 1);
  int top = biased - 1023;
  if (kept == uint64_t{1} << 40) {
    kept >>= 1;
    ++top;
  }
  if (top >= 127) return false;
  r = top < -128 ? Real() : Real::from_kept(negative, kept, top);
  return true;
#endif
}

[[noreturn]] void store_failed(Extended x, int error);
inline Real store(Extended x) {
  Real r;
  if (store_by_double(x, r)) return r;
  if (int error = try_store(x, r); error != 0) store_failed(x, error);
  return r;
}

// Any stored value as (negative ? -1 : 1) * significand * 2^exponent, the significand below 2^64
// with its top bit set (its low 24 bits zero); zero gives significand 0, exponent 0 and not
// negative. From the bytes in memory, without the extended arithmetic.
inline void real_parts(const Real& r, bool& negative, uint64_t& significand, int& exponent) {
#if SPLINE_STORED_AS_DOUBLE
  uint64_t bits;
  std::memcpy(&bits, &r.stored_, sizeof bits);
  negative = (bits >> 63) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  significand = biased == 0 ? 0 : (uint64_t{1} << 63) | (bits << 11);
  exponent = biased == 0 ? 0 : biased - 1023 - 63;
#else
  SoftExtended bits = r.stored_.bits();
  significand = bits.significand;
  negative = (bits.sign_and_exponent & SOFT_EXTENDED_SIGN) != 0;
  int biased = bits.sign_and_exponent & SOFT_EXTENDED_EXPONENT_MASK;
  exponent = significand == 0 ? 0 : biased - SOFT_EXTENDED_BIAS - 63;
#endif
}

// try_store's rounding of (negative ? -1 : 1) * significand * 2^(biased - 16383 - 63), the
// significand's top bit set, biased in 1 .. 32766: 0 or run-time error 205.
int store_rounded(bool negative, uint64_t significand, int biased, Real& r);

// try_store of (negative ? -1 : 1) * significand * 2^exponent, the significand's top bit set and
// the value in the extended format's normal range, with the same result and errors, from the
// integers alone: what a reading that finds the rounded parts itself stores.
inline int try_store_normalized(bool negative, uint64_t significand, int exponent, Real& r) {
  uint64_t kept = (significand >> 24) + ((significand >> 23) & 1);
  int top = exponent + 63;  // the magnitude lies in [2^top, 2^(top+1))
  if (kept == uint64_t{1} << 40) {
    kept >>= 1;
    ++top;
  }
  if (top >= -128 && top < 127) {
    r = Real::from_kept(negative, kept, top);
    return 0;
  }
  return store_rounded(negative, significand, exponent + 63 + 16383, r);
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
