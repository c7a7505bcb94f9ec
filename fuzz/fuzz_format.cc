// format_fixed and format_significant on arbitrary stored values, against the exact decimal forms
// of fuzz_support.h (digit strings, no floating-point formatting).
//
// Input: byte 0 the sign (bit 7; 0x7F in the low bits makes the value zero), byte 1 the binary
// exponent (-128 + byte % 255, the storage range -128..126), bytes 2..6 the 40-bit significand
// (its top bit always set); byte 7, when present, an extra width (byte % 41) for one more call.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "spline/reals.h"
#include "task/decimal.h"

namespace {
std::string product_fixed(Real value, int width, int decimals) {
  // A buffer of exactly the documented size on the heap: a longer text is an overflow ASan sees.
  char* out = new char[FORMAT_FIXED_MAX];
  size_t length = format_fixed(value, width, decimals, out);
  FUZZ_CHECK(length <= FORMAT_FIXED_MAX, "format_fixed length " + std::to_string(length));
  std::string text(out, length);
  delete[] out;
  return text;
}

std::string product_significant(Real value, int digits) {
  char* out = new char[FORMAT_FIXED_MAX];
  size_t length = format_significant(value, digits, out);
  FUZZ_CHECK(length <= FORMAT_FIXED_MAX, "format_significant length " + std::to_string(length));
  std::string text(out, length);
  delete[] out;
  return text;
}

// "format_fixed(value ..., 6, 2)" with both texts.
std::string mismatch(const char* call, const std::string& value, const std::string& arguments,
                     const std::string& got, const std::string& want) {
  std::string text = call;
  text += "(";
  text += value;
  text += arguments;
  text += ")\n  product:   \"";
  text += got;
  text += "\"\n  reference: \"";
  text += want;
  text += "\"";
  return text;
}

std::string describe(long double v, uint64_t significand, int exponent) {
  char text[160];
  std::snprintf(text, sizeof text, "value %s%llu * 2^%d (%.21Lg)", std::signbit(v) ? "-" : "",
                static_cast<unsigned long long>(significand), exponent - 39, v);
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  fuzz_input_data = data;
  fuzz_input_size = size;
  bool negative = (data[0] & 0x80) != 0;
  bool zero = (data[0] & 0x7F) == 0x7F;
  int exponent = -128 + data[1] % 255;  // of the leading bit: magnitude in [2^e, 2^(e+1))
  uint64_t significand = 0;
  for (int i = 2; i < 7; ++i) significand = significand << 8 | data[i];
  significand |= uint64_t{1} << 39;
  long double built = zero ? 0.0L : std::ldexp(static_cast<long double>(significand), exponent - 39);
  if (negative && !zero) built = -built;
  // Every such value is a storage value: store() must keep it as it is.
  Real value = store(built);
  FUZZ_CHECK(value.value() == built && std::signbit(value.value()) == std::signbit(built),
             "store changed a storage value: " + describe(built, significand, exponent));
  long double v = value.value();
  const ExactDecimal exact = exact_decimal(v);

  for (int decimals = 0; decimals <= 18; ++decimals) {
    std::string got = product_fixed(value, 6, decimals);
    std::string want = reference_fixed(exact, 6, decimals);
    FUZZ_CHECK(got == want, mismatch("format_fixed", describe(v, significand, exponent),
                                     ", 6, " + std::to_string(decimals), got, want));
  }
  for (int digits = 1; digits <= 18; ++digits) {
    std::string got = product_significant(value, digits);
    std::string want = reference_significant(exact, digits);
    FUZZ_CHECK(got == want, mismatch("format_significant", describe(v, significand, exponent),
                                     ", " + std::to_string(digits), got, want));
  }
  if (size >= 8) {
    int width = data[7] % 41;
    int decimals = (data[0] & 0x1F) % 19;
    std::string got = product_fixed(value, width, decimals);
    std::string want = reference_fixed(exact, width, decimals);
    FUZZ_CHECK(got == want, mismatch("format_fixed", describe(v, significand, exponent),
                                     ", " + std::to_string(width) + ", " + std::to_string(decimals),
                                     got, want));
  }
  return 0;
}
