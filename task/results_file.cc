#include "task/results_file.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/cp866.h"
#include "platform/limits.h"
#include "platform/run_end.h"

namespace {
constexpr int SIGNIFICANT_DIGITS = 18;

// A non-negative integer of up to 384 bits, enough for the exact scaled values of format_fixed.
struct Wide {
  uint32_t limb[12] = {};
};

void multiply_small(Wide& w, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : w.limb) {
    uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
    limb = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
}

uint32_t divide_small(Wide& w, uint32_t divisor) {  // returns the remainder
  uint64_t remainder = 0;
  for (int i = 11; i >= 0; --i) {
    uint64_t part = (remainder << 32) | w.limb[i];
    w.limb[i] = static_cast<uint32_t>(part / divisor);
    remainder = part % divisor;
  }
  return static_cast<uint32_t>(remainder);
}

void shift_left(Wide& w, int bits) {
  for (; bits >= 32; bits -= 32) {
    for (int i = 11; i > 0; --i) w.limb[i] = w.limb[i - 1];
    w.limb[0] = 0;
  }
  if (bits == 0) return;
  for (int i = 11; i > 0; --i)
    w.limb[i] = (w.limb[i] << bits) | (w.limb[i - 1] >> (32 - bits));
  w.limb[0] <<= bits;
}

bool bit(const Wide& w, int index) { return (w.limb[index / 32] >> (index % 32)) & 1u; }

void shift_right(Wide& w, int bits) {
  for (; bits >= 32; bits -= 32) {
    for (int i = 0; i < 11; ++i) w.limb[i] = w.limb[i + 1];
    w.limb[11] = 0;
  }
  if (bits == 0) return;
  for (int i = 0; i < 11; ++i)
    w.limb[i] = (w.limb[i] >> bits) | (w.limb[i + 1] << (32 - bits));
  w.limb[11] >>= bits;
}

// floor(significand * 2^exponent * 10^scale), exactly, and whether the part dropped is at least
// one half (so that rounding half away from zero goes up). The result must fit in 64 bits.
uint64_t scaled_floor(uint64_t significand, int exponent, int scale, bool& half_or_more) {
  Wide w;
  w.limb[0] = static_cast<uint32_t>(significand);
  w.limb[1] = static_cast<uint32_t>(significand >> 32);
  half_or_more = false;
  int twos = exponent;
  if (scale >= 0) {
    constexpr uint32_t FIVE_TO_13 = 1220703125;  // the largest power of 5 in 32 bits
    int fives = scale;
    for (; fives >= 13; fives -= 13) multiply_small(w, FIVE_TO_13);
    uint32_t rest = 1;
    for (; fives > 0; --fives) rest *= 5;
    if (rest > 1) multiply_small(w, rest);
    twos += scale;
  }
  if (twos > 0) shift_left(w, twos);
  if (twos < 0) {
    half_or_more = bit(w, -twos - 1);
    shift_right(w, -twos);
  }
  if (scale < 0) {
    for (int i = 0; i < -scale; ++i) half_or_more = divide_small(w, 10) >= 5;
  }
  return static_cast<uint64_t>(w.limb[0]) | static_cast<uint64_t>(w.limb[1]) << 32;
}

// The `count` significant digits (1..18) of a non-zero value's magnitude and its decimal exponent
// e, with 10^e <= magnitude < 10^(e+1) before the rounding (half away from zero).
void significant_digits(Real value, int count, char* digits, int& e) {
  uint64_t significand;
  int exponent;
  split_real(value, significand, exponent);
  // floor(log10(2) * binary exponent), one too low or too high at worst: corrected below.
  int binary_exponent = exponent + 63;
  e = (binary_exponent * 78913) >> 18;
  uint64_t upper = 1;
  for (int i = 0; i < count; ++i) upper *= 10;
  uint64_t lower = upper / 10;
  bool round_up;
  uint64_t scaled;
  for (;;) {  // the logarithm can be one off near powers of ten
    scaled = scaled_floor(significand, exponent, count - 1 - e, round_up);
    if (scaled >= upper) ++e;
    else if (scaled < lower) --e;
    else break;
  }
  if (round_up && ++scaled == upper) {
    scaled = lower;
    ++e;
  }
  for (int i = count - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
}

struct Line {
  char text[256];
  size_t length = 0;
};

void append(Line& line, const char* text, size_t length) {
  std::memcpy(line.text + line.length, text, length);
  line.length += length;
}

template <size_t N>
void append(Line& line, const Cp866Text<N>& text) {
  append(line, text.bytes, text.length);
}

void append_index(Line& line, int index) {
  char digits[12];
  int count = 0;
  unsigned magnitude = index < 0 ? 0u - static_cast<unsigned>(index) : static_cast<unsigned>(index);
  do digits[count++] = static_cast<char>('0' + magnitude % 10);
  while ((magnitude /= 10) != 0);
  if (index < 0) line.text[line.length++] = '-';
  while (count > 0) line.text[line.length++] = digits[--count];
}

void append_real(Line& line, Real value, int decimals) {
  line.length += format_fixed(value, 6, decimals, line.text + line.length);
}

// One line of the report, checked at once: code page 866 with CR LF, or UTF-8 with LF.
void write_line(OutputFile& results, Line& line) {
  if (results.utf8) {
    char utf8[3 * sizeof line.text + 2];
    size_t length = cp866_text_to_utf8(line.text, line.length, utf8, sizeof utf8);
    utf8[length++] = '\n';
    output_write(results, utf8, length);
  } else {
    append(line, "\r\n", 2);
    output_write(results, line.text, line.length);
  }
  if (results.error != 0)
    runtime_error(results.error, PLACE_WRITE_LINE, describe_output_failure(results));
}

template <size_t N>
void write_text_line(OutputFile& results, const Cp866Text<N>& text) {
  Line line;
  append(line, text);
  write_line(results, line);
}

void write_empty_line(OutputFile& results) {
  Line line;
  write_line(results, line);
}
}  // namespace

size_t format_significant(Real value, int digits, char* out) {
  size_t length = 0;
  if (is_zero(value)) {
    out[length++] = '0';
    return length;
  }
  char d[SIGNIFICANT_DIGITS];
  int e = 0;
  significant_digits(value, digits, d, e);
  int kept = digits;
  while (kept > 1 && d[kept - 1] == '0') --kept;
  if (is_negative(value)) out[length++] = '-';
  if (e < -4 || e >= digits) {  // d.ddde+XX, as printf's %g
    out[length++] = d[0];
    if (kept > 1) {
      out[length++] = '.';
      for (int i = 1; i < kept; ++i) out[length++] = d[i];
    }
    out[length++] = 'e';
    out[length++] = e < 0 ? '-' : '+';
    int magnitude = e < 0 ? -e : e;
    char exponent[8];
    int count = 0;
    do exponent[count++] = static_cast<char>('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (count < 2) exponent[count++] = '0';
    while (count > 0) out[length++] = exponent[--count];
  } else if (e < 0) {  // 0.000ddd
    out[length++] = '0';
    out[length++] = '.';
    for (int i = -1; i > e; --i) out[length++] = '0';
    for (int i = 0; i < kept; ++i) out[length++] = d[i];
  } else {  // ddd.ddd
    for (int i = 0; i <= e; ++i) out[length++] = i < kept ? d[i] : '0';
    if (kept > e + 1) {
      out[length++] = '.';
      for (int i = e + 1; i < kept; ++i) out[length++] = d[i];
    }
  }
  return length;
}

std::string ResultsRows::describe_stage(int stage, int index) {
  std::string i = std::to_string(index);
  std::string before = std::to_string(index - 1);
  std::string after = std::to_string(index + 1);
  switch (stage) {
    case SWEEP:
      return "at node " + i + " (between X[" + before + "], X[" + i + "] and X[" + after +
             "]), solving for the coefficients c";
    case BACK_SUBSTITUTION:
      return "at node " + i + ", in the back substitution for the coefficients c";
    case COEFFICIENTS:
      return "in the coefficients of interval " + i + " (from X[" + before + "] to X[" + i + "])";
    case MIDPOINT:
      return "at the midpoint of interval " + i + " (from X[" + before + "] to X[" + i + "])";
  }
  return {};
}

size_t format_fixed(Real value, int width, int decimals, char* out) {
  bool negative = is_negative(value);
  char digits[SIGNIFICANT_DIGITS];
  int e = 0;
  int kept = 0;  // significant digits kept after the decimal rounding
  if (!is_zero(value)) {
    significant_digits(value, SIGNIFICANT_DIGITS, digits, e);
    kept = SIGNIFICANT_DIGITS;
  }
  char text[FORMAT_FIXED_MAX];
  size_t length = 0;
  if (!is_zero(value) && e >= 36) {
    text[length++] = negative ? '-' : ' ';
    text[length++] = digits[0];
    text[length++] = '.';
    for (int i = 1; i < SIGNIFICANT_DIGITS; ++i) text[length++] = digits[i];
    text[length++] = 'E';
    text[length++] = '+';
    for (int divisor = 1000; divisor > 0; divisor /= 10)
      text[length++] = static_cast<char>('0' + e / divisor % 10);
  } else {
    if (kept > 0) {
      int count = e + 1 + decimals;
      if (count < 0) {
        kept = 0;
      } else if (count < SIGNIFICANT_DIGITS) {
        // cppcheck-suppress legacyUninitvar ; digits are set whenever kept > 0
        bool round_up = digits[count] >= '5';
        kept = count;
        if (round_up) {
          int i = count - 1;
          while (i >= 0 && digits[i] == '9') digits[i--] = '0';
          if (i >= 0) {
            ++digits[i];
          } else {  // the carry ran out of the first digit
            digits[0] = '1';
            kept = 1;
            ++e;
          }
        }
      }
    }
    auto digit_at = [&](int position) {  // position 0 is the first significant digit
      return position >= 0 && position < kept ? digits[position] : '0';
    };
    if (negative) text[length++] = '-';
    if (e < 0 || kept == 0) {
      text[length++] = '0';
    } else {
      for (int i = 0; i <= e; ++i) text[length++] = digit_at(i);
    }
    if (decimals > 0) {
      text[length++] = '.';
      int first = (kept == 0) ? 0 : e + 1;  // position of the first decimal
      for (int j = 0; j < decimals; ++j) text[length++] = kept == 0 ? '0' : digit_at(first + j);
    }
  }
  size_t padding = width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
  for (size_t i = 0; i < padding; ++i) out[i] = ' ';
  std::memcpy(out + padding, text, length);
  return padding + length;
}

void write_title_lines(OutputFile& results) {
  static constexpr Cp866Text TITLE("       Исходные данные по задаче");
  write_text_line(results, TITLE);
  write_empty_line(results);
}

void write_node_row(OutputFile& results, int k, Real x, Real f) {
  Line line;
  append(line, "     X[", 7);
  append_index(line, k);
  append(line, "]=", 2);
  append_real(line, x, 2);
  append(line, "  F[", 4);
  append_index(line, k);
  append(line, "]=", 2);
  append_real(line, f, 2);
  write_line(results, line);
}

void write_coefficient_heading(OutputFile& results) {
  static constexpr Cp866Text HEADING("            Коэффициенты сплайнов");
  write_empty_line(results);
  write_text_line(results, HEADING);
  write_empty_line(results);
}

void write_coefficient_row(OutputFile& results, int i, Real A, Real b, Real c, Real d) {
  Line line;
  append(line, "A[", 2);
  append_index(line, i);
  append(line, "]= ", 3);
  append_real(line, A, 3);
  append(line, "  b[", 4);
  append_index(line, i);
  append(line, "]=", 2);
  append_real(line, b, 3);
  append(line, "  c[", 4);
  append_index(line, i);
  append(line, "]=  ", 4);
  append_real(line, c, 3);
  append(line, "  d[", 4);
  append_index(line, i);
  append(line, "]=  ", 4);
  append_real(line, d, 3);
  write_line(results, line);
}

void write_midpoint_heading(OutputFile& results) {
  static constexpr Cp866Text HEADING("                         Значения функции в узлах");
  write_empty_line(results);
  write_text_line(results, HEADING);
  write_empty_line(results);
}

void write_midpoint_row(OutputFile& results, Real m, Real value, Real derivative) {
  static constexpr Cp866Text AT_X(" При x = ");
  static constexpr Cp866Text VALUE(" значение функции =  ");
  static constexpr Cp866Text DERIVATIVE(" значение производной =");
  Line line;
  append(line, AT_X);
  append_real(line, m, 2);
  append(line, VALUE);
  append_real(line, value, 3);
  append(line, DERIVATIVE);
  append_real(line, derivative, 3);
  write_line(results, line);
}
