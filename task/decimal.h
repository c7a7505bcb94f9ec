// Decimal numbers both ways: literals read into extended values, stored values written as text.
// Reading fails by returning false (no number, or beyond the extended range); writing never fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spline/reals.h"

// The longest literal parse_literal takes (the loader's tokens are no longer).
constexpr size_t LITERAL_MAX = 64;
// The most digits decimal_to_binary takes.
constexpr size_t DECIMAL_DIGITS_MAX = 200;
// The longest text format_fixed and format_significant make (the exponent form is 26 characters).
constexpr size_t FORMAT_FIXED_MAX = 64;

// The value of a whole number literal (an optional sign, digits with an optional decimal point, a
// point alone being 0, an optional exponent E or e with an optional sign and digits whose value
// stays below 4999), in extended precision; false when the token is none, longer than
// LITERAL_MAX, or the value lies beyond the extended range. Up to 19 digits and powers of ten up
// to 10^27 (exact in the format: 5^27 < 2^63) need one multiplication or division, rounded once;
// longer literals and larger powers are rounded once from their exact value (decimal_to_binary).
bool parse_literal(const char* token, size_t length, Extended& value);

// parse_literal's value stored (try_store): 0 with the stored value in r, -1 where parse_literal
// refuses the token, else try_store's run-time error. A plain decimal (digits with a point or
// none, at most 19 significant ones, at most 27 decimals, no exponent) is rounded by
// decimal_to_binary_fast from integers alone, the same bits; the rest goes through parse_literal.
int store_literal(const char* token, size_t length, Real& r);

// whole * 10^scale (whole not 0, |scale| <= 27) rounded once to 64 bits, ties to even, as
// decimal_to_binary rounds it (the significand's top bit set), from one or two 64-bit products:
// an exact one for scale >= 0, one with 5^scale to 128 bits below. False where those bits leave
// the rounding open (then only the exact routine can tell), and for other arguments.
bool decimal_to_binary_fast(uint64_t whole, int scale, uint64_t& significand, int& exponent);

// Decimal literals read exactly: value = digits (decimal, '0'..'9', count of them) * 10^scale,
// rounded once to the extended format's 64-bit significand, ties to even, the same on every
// processor. On success `significand` holds the rounded 64-bit significand (its top bit set) and
// the value is significand * 2^exponent; zero gives significand 0. Values below the extended
// range's smallest normal come back as zero (storage makes them 0 long before). False above the
// extended range, and for more than DECIMAL_DIGITS_MAX digits.
bool decimal_to_binary(const char* digits, size_t count, int scale, uint64_t& significand,
                       int& exponent);

// floor(significand * 2^exponent * 10^scale), exactly (it must fit in 64 bits), and whether the
// part dropped is at least one half: from one 128-bit product where 0 <= scale <= 27 and the rest
// is a shift to the right, else (and with `exactly`) by big-integer arithmetic. The digits of
// format_fixed and format_significant.
uint64_t scaled_floor(uint64_t significand, int exponent, int scale, bool& half_or_more,
                      bool exactly = false);

// value with `decimals` places (0..18), right-aligned in `width` characters; never cut. Writes the
// text into out (at least FORMAT_FIXED_MAX bytes) and returns its length.
size_t format_fixed(Real value, int width, int decimals, char* out);

// value with `digits` significant digits (1..18), exactly rounded half away from zero, trailing
// zeros dropped, in the form of printf's %g: "0.6875", "-1.125", "1.3292279957849e+36", "2.5e-05".
// Returns the length.
size_t format_significant(Real value, int digits, char* out);
