// decimal_to_binary (task/decimal.h), the exact reading of a literal's digits and power of ten,
// against glibc's strtold, which rounds correctly (to nearest, ties to even):
//   - the same 64-bit significand and exponent for every value in the extended normal range,
//     its top bit set; false exactly where strtold overflows; 0 below the normal range (at the
//     smallest normal itself either, since the two round there at different precisions);
//   - the same literal written as a token of the input data file ("123.45e-6", the point placed
//     by the input, at most 64 characters) read by read_real (task/loading.h): the stored value
//     of strtold's reading (40 bits, halves away from zero; 0 below 2^-128), 205 from 2^127 on,
//     106 beyond the extended range or for an exponent of 4999 or more;
//   - the inputs cover the whole range of scales the loader passes and, in a mode of their own,
//     exact halfway cases between two 64-bit significands and values a hair above and below them
//     (the decimal digits of (2m + 1) * 2^b, m of 64 bits), where only exact rounding is right.
//
// Input: byte 0 the mode (bit 0). Mode 0: bits 1-2 of byte 0 the range of the scale (0, 1: -60 .. 60;
// 2: -400 .. 400; 3: -5100 .. 5099 -- scales far below zero take the reading milliseconds), bytes
// 1-2 the scale in it, the rest the digits (byte % 10, at most 100). Mode 1: bytes 1-8 m (top bit set), byte 9 b (-60 .. 80), byte 10 the
// variant (the halfway value, a hair above, a hair below).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/text_file_memory.h"
#include "task/decimal.h"
#include "task/loading.h"

namespace {
constexpr size_t MAX_DIGITS = 100;

// The digits and the scale of (2m + 1) * 2^b exactly, from the exact decimal form of that value
// computed as a long double product: 2m + 1 has 65 bits, so it is built from two exact halves.
bool halfway(const uint8_t* data, size_t size, std::string& digits, int& scale, int& variant,
             uint64_t& m, int& b) {
  if (size < 11) return false;
  m = 0;
  for (int i = 1; i <= 8; ++i) m = m << 8 | data[i];
  m |= uint64_t{1} << 63;
  b = data[9] % 141 - 60;
  // (2m + 1) * 2^b = m * 2^(b+1) + 2^b: the decimal digits of each, added as decimal strings.
  ExactDecimal high = exact_decimal(std::ldexp(static_cast<long double>(m), b + 1));
  ExactDecimal low = exact_decimal(std::ldexp(1.0L, b));
  // Both as integers times 10^s with a common s.
  auto integer_digits = [](const ExactDecimal& d, int s) {  // d / 10^s as a digit string
    std::string text = d.digits;
    text.append(static_cast<size_t>(d.point - static_cast<int>(d.digits.size()) - s), '0');
    return text;
  };
  int s = std::min(high.point - static_cast<int>(high.digits.size()),
                   low.point - static_cast<int>(low.digits.size()));
  std::string a = integer_digits(high, s), c = integer_digits(low, s);
  // a + c, schoolbook.
  std::string sum;
  int carry = 0;
  for (size_t i = 0; i < std::max(a.size(), c.size()) || carry != 0; ++i) {
    int x = carry;
    if (i < a.size()) x += a[a.size() - 1 - i] - '0';
    if (i < c.size()) x += c[c.size() - 1 - i] - '0';
    sum.insert(sum.begin(), static_cast<char>('0' + x % 10));
    carry = x / 10;
  }
  digits = sum;
  scale = s;
  variant = data[10] % 3;
  switch (variant) {
    case 1:  // a hair above
      digits += "0000001";
      scale -= 7;
      break;
    case 2: {  // a hair below: minus 10^-7 of the last unit
      digits += "0000000";
      scale -= 7;
      size_t i = digits.size();
      while (digits[i - 1] == '0') digits[--i] = '9';
      --digits[i - 1];
      break;
    }
  }
  return digits.size() <= MAX_DIGITS + 40;
}

// The literal as a token: the digits with the point after `point` of them, the exponent making up
// for it; empty when longer than a token.
std::string token_of(const std::string& digits, int scale, size_t point, bool negative) {
  point %= digits.size() + 1;
  int exponent = scale + static_cast<int>(digits.size() - point);
  std::string token = std::string(negative ? "-" : "") + digits.substr(0, point) + "." +
                      digits.substr(point) + "e" + std::to_string(exponent);
  return token.size() <= 64 ? token : std::string();
}

// read_real on the token: the stored value, or the run's end.
struct Read {
  bool ended = false;
  int code = 0;
  long double value = 0;
};

Read read_token(const std::string& token) {
  MemoryTextFiles files;
  files.add_file("input", token + "\r\n");
  InputFile input;
  input_open(input, files, "input", 5);
  Read read;
  try {
    read.value = read_real(input).value();
    if (input.error != 0) {
      read.ended = true;
      read.code = input.error;
    }
  } catch (const RunEnd& end) {
    read.ended = true;
    read.code = end.exit_code;
  }
  return read;
}

void check_token(const std::string& digits, int scale, long double expected, const uint8_t* data,
                 size_t size) {
  size_t point = size > 3 ? data[size - 1] : 0;
  bool negative = (data[0] & 0x80) != 0;
  std::string token = token_of(digits, scale, point, negative);
  if (token.empty()) return;
  Read read = read_token(token);
  int exponent = scale + static_cast<int>(digits.size() - point % (digits.size() + 1));
  bool overflow = false;
  long double want = std::isinf(expected) ? 0 : to_storage(negative ? -expected : expected, overflow);
  int want_code = std::abs(exponent) >= 4999 || std::isinf(expected) ? RUNTIME_INVALID_NUMERIC_FORMAT
                  : overflow                                         ? RUNTIME_FLOATING_OVERFLOW
                                                                     : 0;
  char shown[160];
  std::snprintf(shown, sizeof shown, "read_real('%s'): %s %d, value %.21Lg; expected %d, %.21Lg",
                token.c_str(), read.ended ? "ended with" : "no end", read.code, read.value,
                want_code, want);
  FUZZ_CHECK(read.code == want_code, std::string(shown));
  if (want_code == 0)
    FUZZ_CHECK(read.value == want && !(read.value == 0 && std::signbit(read.value)),
               std::string(shown));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzz_input_data = data;
  fuzz_input_size = size;
  std::string digits;
  int scale;
  int variant = -1;  // mode 1 only
  uint64_t m = 0;
  int b = 0;
  if ((data[0] & 1) == 0) {
    int bits = data[1] << 8 | data[2];
    int range = (data[0] >> 1) & 3;
    scale = range == 3 ? bits % 10200 - 5100 : range == 2 ? bits % 801 - 400 : bits % 121 - 60;
    for (size_t i = 3; i < size && digits.size() < MAX_DIGITS; ++i)
      digits += static_cast<char>('0' + data[i] % 10);
    if (digits.empty()) return 0;
  } else if (!halfway(data, size, digits, scale, variant, m, b)) {
    return 0;
  }

  uint64_t significand = 0;
  int exponent = 0;
  bool inside = decimal_to_binary(digits.data(), digits.size(), scale, significand, exponent);
  const std::string text = digits + "e" + std::to_string(scale);
  const long double expected = std::strtold(text.c_str(), nullptr);
  char shown[200];
  std::snprintf(shown, sizeof shown, "%s: got %s, significand %llu, exponent %d; strtold %.21Lg",
                text.size() < 150 ? text.c_str() : "(long literal)", inside ? "true" : "false",
                static_cast<unsigned long long>(significand), exponent, expected);
  const std::string what = std::string(shown) + "\n  literal " + text;

  check_token(digits, scale, expected, data, size);
  if (variant >= 0) {  // the literal is what it should be: the reference rounds it as a half does
    long double below = std::ldexp(static_cast<long double>(m), b + 1);
    long double above = std::ldexp(static_cast<long double>(m + 1 == 0 ? m : m + 1), b + 1);
    if (m + 1 == 0) above = std::ldexp(1.0L, b + 65);
    long double want = variant == 1 ? above : variant == 2 ? below : (m & 1) == 0 ? below : above;
    FUZZ_CHECK(expected == want, what + "; the halfway literal itself is not right");
  }
  if (std::isinf(expected)) {
    FUZZ_CHECK(!inside, what + "; beyond the extended range");
    return 0;
  }
  FUZZ_CHECK(inside, what + "; inside the extended range");
  if (expected == 0 || expected < LDBL_MIN) {
    FUZZ_CHECK(significand == 0, what + "; below the normal range: 0");
    return 0;
  }
  if (significand == 0 && expected == LDBL_MIN) return 0;  // rounded just below it: 0 as well
  FUZZ_CHECK(significand >> 63 == 1, what + "; the significand's top bit");
  const long double got = std::ldexp(static_cast<long double>(significand), exponent);
  FUZZ_CHECK(got == expected, what + "; not the correctly rounded value");
  return 0;
}
