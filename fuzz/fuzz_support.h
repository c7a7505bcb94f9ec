// What the fuzz targets share: the check that aborts with both sides shown, the byte escapes of
// the messages, code page 866 of the fixed texts, the exact decimal form of a long double (an
// integer in decimal limbs multiplied by powers of 2 or 5; no floating-point formatting), the
// references of the report's two number forms built on it, and the rounding to the storage
// format. They are written apart from the product: nothing of task/ or spline/ is used here.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cp866_text.h"  // cp866(): the fixed texts in code page 866

// The references compute with this processor's long double and read literals with strtold: they
// need x87's 80-bit format (64-bit significand), which the product's extended format is.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "the fuzz targets' references need long double in the x87 80-bit format (x86)");

// Bytes as a C string literal's body: printable ASCII as is, the rest as \xHH.
inline std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char ch : bytes) {
    if (ch >= 32 && ch < 127 && ch != '\\' && ch != '"') {
      out += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    }
  }
  return out;
}

inline std::string hex_of(const uint8_t* data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", data[i]);
    out += hex;
  }
  return out;
}

// The input of the current run, shown when a check fails.
inline const uint8_t* fuzz_input_data = nullptr;
inline size_t fuzz_input_size = 0;

[[noreturn]] inline void fuzz_fail(const char* check, const char* file, int line,
                                   const std::string& detail) {
  std::fprintf(stderr, "\n==== check failed at %s:%d: %s\n%s\n", file, line, check, detail.c_str());
  if (fuzz_input_data != nullptr && fuzz_input_size <= 4096)
    std::fprintf(stderr, "input (%zu bytes, hex): %s\n", fuzz_input_size,
                 hex_of(fuzz_input_data, fuzz_input_size).c_str());
  std::fflush(stderr);
  std::abort();
}

// Aborts (a crash for libFuzzer) when the condition is false; `detail` is built only then.
#define FUZZ_CHECK(condition, detail)                                      \
  do {                                                                     \
    if (!(condition)) fuzz_fail(#condition, __FILE__, __LINE__, (detail)); \
  } while (0)

// The exact decimal form of a finite long double: value = (negative ? -1 : 1) * 0.D * 10^(point),
// D the digit string without leading or trailing zeros (empty for zero); the first digit has the
// weight 10^(point - 1).
struct ExactDecimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

inline ExactDecimal exact_decimal(long double value) {
  ExactDecimal exact;
  if (value == 0) return exact;
  exact.negative = std::signbit(value);
  int binary_exponent;
  long double fraction = std::frexp(std::fabs(value), &binary_exponent);  // [0.5, 1)
  // value = m * 2^e with m an integer of at most 64 bits: exact, frexp and ldexp only scale.
  uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 64));
  int e = binary_exponent - 64;
  // The integer as limbs of nine decimal digits, least significant first.
  std::vector<uint64_t> number;
  for (; m != 0; m /= 1000000000) number.push_back(m % 1000000000);
  auto multiply = [&](uint64_t factor) {  // factor below 2^31
    uint64_t carry = 0;
    for (uint64_t& limb : number) {
      uint64_t product = limb * factor + carry;
      limb = product % 1000000000;
      carry = product / 1000000000;
    }
    for (; carry != 0; carry /= 1000000000) number.push_back(carry % 1000000000);
  };
  // m * 2^e for e >= 0; m * 5^-e / 10^-e for e < 0.
  int tens = 0;
  if (e >= 0) {
    for (int left = e; left > 0; left -= 30) multiply(uint64_t{1} << (left < 30 ? left : 30));
  } else {
    for (int left = -e; left > 0; left -= 13) {
      uint64_t power = 1;
      for (int i = 0; i < (left < 13 ? left : 13); ++i) power *= 5;
      multiply(power);
    }
    tens = e;
  }
  // value = number * 10^tens
  for (size_t i = number.size(); i-- > 0;) {
    char limb[16];
    std::snprintf(limb, sizeof limb, i + 1 == number.size() ? "%llu" : "%09llu",
                  static_cast<unsigned long long>(number[i]));
    exact.digits += limb;
  }
  exact.point = static_cast<int>(exact.digits.size()) + tens;
  while (!exact.digits.empty() && exact.digits.back() == '0') exact.digits.pop_back();
  return exact;
}

// Adds one to a string of decimal digits; it may grow by a digit.
inline void increment_digits(std::string& digits) {
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) digits.insert(digits.begin(), '1');
  else ++digits[i - 1];
}

// `count` significant digits of a non-zero exact value, rounded half away from zero, and the
// decimal exponent of the first: 10^exponent <= rounded magnitude < 10^(exponent + 1).
inline std::string rounded_significant(const ExactDecimal& exact, int count, int& exponent) {
  std::string digits = exact.digits.substr(0, static_cast<size_t>(count));
  digits.resize(static_cast<size_t>(count), '0');
  exponent = exact.point - 1;
  if (exact.digits.size() > static_cast<size_t>(count) && exact.digits[count] >= '5') {
    increment_digits(digits);
    if (digits.size() > static_cast<size_t>(count)) {  // 99..9 became 100..0
      digits.pop_back();
      ++exponent;
    }
  }
  return digits;
}

// The report's number form: the value first rounded to 18 significant digits, from that form to
// `decimals` places, right-aligned in `width`; from 10^36 on " d.ddddddddddddddddd E+XXXX"
// without blanks: sign or blank, 18 digits, "E+" and four digits of the exponent.
inline std::string reference_fixed(const ExactDecimal& exact, int width, int decimals) {
  std::string text;
  if (exact.digits.empty()) {
    text = "0";
    if (decimals > 0) text += "." + std::string(static_cast<size_t>(decimals), '0');
  } else {
    int exponent;
    std::string s = rounded_significant(exact, 18, exponent);
    if (exponent >= 36) {
      char tail[16];
      std::snprintf(tail, sizeof tail, "E+%04d", exponent);
      text = std::string(exact.negative ? "-" : " ") + s[0] + "." + s.substr(1) + tail;
    } else {
      // s[i] weighs 10^(exponent - i): keep the digits down to the weight 10^-decimals.
      int keep = exponent + decimals + 1;
      std::string scaled;  // the value times 10^decimals, rounded, as an integer
      if (keep >= 18) {
        scaled = s + std::string(static_cast<size_t>(keep - 18), '0');
      } else if (keep < 0) {
        scaled = "0";
      } else {
        scaled = keep == 0 ? "0" : s.substr(0, static_cast<size_t>(keep));
        if (s[static_cast<size_t>(keep)] >= '5') increment_digits(scaled);
      }
      size_t first = scaled.find_first_not_of('0');
      scaled = first == std::string::npos ? "0" : scaled.substr(first);
      if (scaled.size() < static_cast<size_t>(decimals) + 1)
        scaled.insert(0, static_cast<size_t>(decimals) + 1 - scaled.size(), '0');
      size_t integer_length = scaled.size() - static_cast<size_t>(decimals);
      text = (exact.negative ? "-" : "") + scaled.substr(0, integer_length);
      if (decimals > 0) text += "." + scaled.substr(integer_length);
    }
  }
  if (width > 0 && text.size() < static_cast<size_t>(width))
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// printf's %g form with `digits` significant digits, rounded exactly half away from zero.
inline std::string reference_significant(const ExactDecimal& exact, int digits) {
  if (exact.digits.empty()) return "0";
  int exponent;
  std::string s = rounded_significant(exact, digits, exponent);
  std::string text = exact.negative ? "-" : "";
  auto trimmed = [](std::string t) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    return t;
  };
  if (exponent < -4 || exponent >= digits) {
    std::string rest = trimmed(s.substr(1));
    text += s[0];
    if (!rest.empty()) text += "." + rest;
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text += tail;
  } else if (exponent < 0) {
    text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + trimmed(s);
  } else {
    text += s.substr(0, static_cast<size_t>(exponent) + 1);
    std::string rest = trimmed(s.substr(static_cast<size_t>(exponent) + 1));
    if (!rest.empty()) text += "." + rest;
  }
  return text;
}

inline std::string reference_fixed(long double value, int width, int decimals) {
  return reference_fixed(exact_decimal(value), width, decimals);
}

// The storage format (6 bytes: a 40-bit significand, 2^-128 <= magnitude < 2^127).
inline const long double SMALLEST_STORED = std::ldexp(1.0L, -128);

// The storage value nearest x (40 bits, halves away from zero), with 0 below 2^-128; `overflow`
// when that is 2^127 or more.
inline long double to_storage(long double x, bool& overflow) {
  overflow = false;
  if (x == 0) return 0;
  int e;
  long double f = std::frexp(std::fabs(x), &e);            // x = f * 2^e, f in [0.5, 1)
  long double kept = std::floor(std::ldexp(f, 40) + 0.5L);  // exact: 64-bit arithmetic, 40 bits
  long double r = std::ldexp(kept, e - 40);
  if (r >= std::ldexp(1.0L, 127)) {
    overflow = true;
    return 0;
  }
  if (r < SMALLEST_STORED) return 0;
  return std::signbit(x) ? -r : r;
}
