#include "spline/reals.h"

#include <cmath>

#include "platform/process.h"

namespace {
constexpr int SIGNIFICAND_BITS = 40;
constexpr unsigned PLACE_STORE = 0x0002'0010;
constexpr unsigned PLACE_DIVISION = 0x0002'0020;
}  // namespace

Real store(Extended x) {
  long double v = x.value;
  if (std::isnan(v)) runtime_error(207, PLACE_STORE);
  if (std::isinf(v)) runtime_error(205, PLACE_STORE);
  Real r;
  if (v == 0) return r;  // also turns -0 into 0: the format has no negative zero
  int exponent;
  long double fraction = std::frexp(std::fabs(v), &exponent);      // [0.5, 1)
  long double scaled = std::ldexp(fraction, SIGNIFICAND_BITS);     // [2^39, 2^40), exact
  long double rounded = std::round(scaled);                         // halves away from zero
  long double magnitude = std::ldexp(rounded, exponent - SIGNIFICAND_BITS);
  if (magnitude >= std::ldexp(1.0L, 127)) runtime_error(205, PLACE_STORE);
  if (magnitude < std::ldexp(1.0L, -128)) return r;
  r.stored_ = v < 0 ? -magnitude : magnitude;
  return r;
}

void division_by_zero(long double dividend) {
  runtime_error(dividend == 0 ? 207 : 200, PLACE_DIVISION);
}
