// Wide integers: 128-bit unsigned and signed (two's complement) integers for exact products and
// quotients of 64-bit values, the compiler's own where it has them (64-bit targets), else a pair
// of 64-bit halves that gives the same bits (32-bit targets). Nothing fails: +, -, *, << wrap modulo
// 2^128; a division by zero or a shift of 128 or more is the caller's to avoid, as with the
// built-in types.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

// The unsigned integer in two halves. Built everywhere, so that the tests hold it against the
// compiler's own type where there is one.
class PortableUnsigned128 {
 public:
  constexpr PortableUnsigned128() = default;
  // Any integer, as the built-in conversion: a negative one sign-extended, then taken modulo 2^128.
  template <std::integral T>
  constexpr PortableUnsigned128(T v)  // NOLINT(google-explicit-constructor): as the built-in type
      : high_(std::is_signed_v<T> && v < T{0} ? ~uint64_t{0} : 0), low_(static_cast<uint64_t>(v)) {}

  static constexpr PortableUnsigned128 from_halves(uint64_t high, uint64_t low) {
    PortableUnsigned128 v;
    v.high_ = high;
    v.low_ = low;
    return v;
  }
  constexpr uint64_t high() const { return high_; }
  constexpr uint64_t low() const { return low_; }

  // The low bits, as the built-in conversion; to bool: whether it is non-zero.
  template <std::integral T>
  explicit constexpr operator T() const {
    if constexpr (std::is_same_v<T, bool>)
      return (high_ | low_) != 0;
    else
      return static_cast<T>(low_);
  }

  friend constexpr PortableUnsigned128 operator+(PortableUnsigned128 a, PortableUnsigned128 b) {
    uint64_t low = a.low_ + b.low_;
    return from_halves(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
  }
  friend constexpr PortableUnsigned128 operator-(PortableUnsigned128 a, PortableUnsigned128 b) {
    return from_halves(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
  }
  friend constexpr PortableUnsigned128 operator-(PortableUnsigned128 a) { return PortableUnsigned128{} - a; }
  friend constexpr PortableUnsigned128 operator~(PortableUnsigned128 a) { return from_halves(~a.high_, ~a.low_); }
  friend constexpr PortableUnsigned128 operator*(PortableUnsigned128 a, PortableUnsigned128 b) {
    PortableUnsigned128 product = multiply_64(a.low_, b.low_);
    product.high_ += a.low_ * b.high_ + a.high_ * b.low_;
    return product;
  }
  friend PortableUnsigned128 operator/(PortableUnsigned128 a, PortableUnsigned128 b) {
    PortableUnsigned128 quotient, remainder;
    divide(a, b, quotient, remainder);
    return quotient;
  }
  friend PortableUnsigned128 operator%(PortableUnsigned128 a, PortableUnsigned128 b) {
    PortableUnsigned128 quotient, remainder;
    divide(a, b, quotient, remainder);
    return remainder;
  }
  friend constexpr PortableUnsigned128 operator&(PortableUnsigned128 a, PortableUnsigned128 b) {
    return from_halves(a.high_ & b.high_, a.low_ & b.low_);
  }
  friend constexpr PortableUnsigned128 operator|(PortableUnsigned128 a, PortableUnsigned128 b) {
    return from_halves(a.high_ | b.high_, a.low_ | b.low_);
  }
  friend constexpr PortableUnsigned128 operator^(PortableUnsigned128 a, PortableUnsigned128 b) {
    return from_halves(a.high_ ^ b.high_, a.low_ ^ b.low_);
  }
  // Shifts by 0 .. 127 places.
  friend constexpr PortableUnsigned128 operator<<(PortableUnsigned128 a, int places) {
    if (places == 0) return a;
    if (places >= 64) return from_halves(a.low_ << (places - 64), 0);
    return from_halves((a.high_ << places) | (a.low_ >> (64 - places)), a.low_ << places);
  }
  friend constexpr PortableUnsigned128 operator>>(PortableUnsigned128 a, int places) {
    if (places == 0) return a;
    if (places >= 64) return from_halves(0, a.high_ >> (places - 64));
    return from_halves(a.high_ >> places, (a.low_ >> places) | (a.high_ << (64 - places)));
  }
  friend constexpr bool operator==(PortableUnsigned128 a, PortableUnsigned128 b) {
    return a.high_ == b.high_ && a.low_ == b.low_;
  }
  friend constexpr std::strong_ordering operator<=>(PortableUnsigned128 a, PortableUnsigned128 b) {
    return a.high_ != b.high_ ? a.high_ <=> b.high_ : a.low_ <=> b.low_;
  }

  constexpr PortableUnsigned128& operator+=(PortableUnsigned128 b) { return *this = *this + b; }
  constexpr PortableUnsigned128& operator-=(PortableUnsigned128 b) { return *this = *this - b; }
  constexpr PortableUnsigned128& operator*=(PortableUnsigned128 b) { return *this = *this * b; }
  PortableUnsigned128& operator/=(PortableUnsigned128 b) { return *this = *this / b; }
  PortableUnsigned128& operator%=(PortableUnsigned128 b) { return *this = *this % b; }
  constexpr PortableUnsigned128& operator&=(PortableUnsigned128 b) { return *this = *this & b; }
  constexpr PortableUnsigned128& operator|=(PortableUnsigned128 b) { return *this = *this | b; }
  constexpr PortableUnsigned128& operator<<=(int places) { return *this = *this << places; }
  constexpr PortableUnsigned128& operator>>=(int places) { return *this = *this >> places; }
  constexpr PortableUnsigned128& operator++() { return *this = *this + 1; }
  constexpr PortableUnsigned128& operator--() { return *this = *this - 1; }

  // The whole product of two 64-bit integers, from four 32-bit ones.
  static constexpr PortableUnsigned128 multiply_64(uint64_t a, uint64_t b) {
    constexpr uint64_t LOW_32 = 0xFFFFFFFFu;
    uint64_t a0 = a & LOW_32, a1 = a >> 32, b0 = b & LOW_32, b1 = b >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    uint64_t middle = (p00 >> 32) + (p10 & LOW_32) + p01;  // at most 2^64 - 1
    return from_halves(p11 + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & LOW_32));
  }

  // a = quotient * b + remainder, remainder < b; b must not be 0.
  static void divide(PortableUnsigned128 a, PortableUnsigned128 b, PortableUnsigned128& quotient,
                     PortableUnsigned128& remainder);

 private:
  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

// The signed integer: the unsigned one's bits read in two's complement. / truncates towards zero
// and % takes the dividend's sign, as the built-in types; >> of a negative value fills with ones.
class PortableSigned128 {
 public:
  constexpr PortableSigned128() = default;
  template <std::integral T>
  constexpr PortableSigned128(T v) : bits_(v) {}  // NOLINT(google-explicit-constructor)
  explicit constexpr PortableSigned128(PortableUnsigned128 bits) : bits_(bits) {}

  constexpr PortableUnsigned128 bits() const { return bits_; }
  template <std::integral T>
  explicit constexpr operator T() const { return static_cast<T>(bits_); }

  friend constexpr PortableSigned128 operator+(PortableSigned128 a, PortableSigned128 b) {
    return PortableSigned128(a.bits_ + b.bits_);
  }
  friend constexpr PortableSigned128 operator-(PortableSigned128 a, PortableSigned128 b) {
    return PortableSigned128(a.bits_ - b.bits_);
  }
  friend constexpr PortableSigned128 operator-(PortableSigned128 a) { return PortableSigned128(-a.bits_); }
  friend constexpr PortableSigned128 operator*(PortableSigned128 a, PortableSigned128 b) {
    return PortableSigned128(a.bits_ * b.bits_);
  }
  friend PortableSigned128 operator/(PortableSigned128 a, PortableSigned128 b) {
    PortableUnsigned128 quotient, remainder;
    PortableUnsigned128::divide(a.magnitude(), b.magnitude(), quotient, remainder);
    return PortableSigned128(a.negative() != b.negative() ? -quotient : quotient);
  }
  friend PortableSigned128 operator%(PortableSigned128 a, PortableSigned128 b) {
    PortableUnsigned128 quotient, remainder;
    PortableUnsigned128::divide(a.magnitude(), b.magnitude(), quotient, remainder);
    return PortableSigned128(a.negative() ? -remainder : remainder);
  }
  friend constexpr PortableSigned128 operator<<(PortableSigned128 a, int places) {
    return PortableSigned128(a.bits_ << places);
  }
  friend constexpr PortableSigned128 operator>>(PortableSigned128 a, int places) {
    PortableUnsigned128 shifted = a.bits_ >> places;
    if (a.negative() && places > 0) shifted = shifted | ~(~PortableUnsigned128{} >> places);
    return PortableSigned128(shifted);
  }
  friend constexpr bool operator==(PortableSigned128 a, PortableSigned128 b) { return a.bits_ == b.bits_; }
  friend constexpr std::strong_ordering operator<=>(PortableSigned128 a, PortableSigned128 b) {
    if (a.negative() != b.negative()) return a.negative() ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.bits_ <=> b.bits_;
  }

  constexpr PortableSigned128& operator+=(PortableSigned128 b) { return *this = *this + b; }
  constexpr PortableSigned128& operator-=(PortableSigned128 b) { return *this = *this - b; }
  constexpr PortableSigned128& operator*=(PortableSigned128 b) { return *this = *this * b; }
  PortableSigned128& operator/=(PortableSigned128 b) { return *this = *this / b; }
  PortableSigned128& operator%=(PortableSigned128 b) { return *this = *this % b; }
  constexpr PortableSigned128& operator++() { return *this = *this + 1; }
  constexpr PortableSigned128& operator--() { return *this = *this - 1; }

 private:
  constexpr bool negative() const { return (bits_.high() >> 63) != 0; }
  constexpr PortableUnsigned128 magnitude() const { return negative() ? -bits_ : bits_; }

  PortableUnsigned128 bits_;
};

#if defined(__SIZEOF_INT128__)
using Unsigned128 = unsigned __int128;
using Signed128 = __int128;
#else
using Unsigned128 = PortableUnsigned128;
using Signed128 = PortableSigned128;
#endif

// The number of zero bits above the highest one (128 for 0), of either realization.
template <typename Wide>
constexpr int leading_zeros_128(Wide v) {
  uint64_t high = static_cast<uint64_t>(v >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(v));
}

// high * 2^64 + low.
constexpr Unsigned128 wide_from_halves(uint64_t high, uint64_t low) {
  return (Unsigned128{high} << 64) | low;
}

// The whole product of two 64-bit integers.
constexpr Unsigned128 wide_product(uint64_t a, uint64_t b) { return Unsigned128{a} * b; }
