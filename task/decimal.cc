#include "task/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/wide_integer.h"
#include "task/big_integer.h"

namespace {
using namespace big;  // the long literals' and the large powers' arithmetic

constexpr int SMALLEST_EXPONENT = -16382 - 63;  // of the significand's lowest bit, normal values
constexpr int LARGEST_EXPONENT = 16383 - 63;
constexpr int EXPONENT_LIMIT = 4999;  // a literal's exponent stays below it in magnitude
constexpr int SIGNIFICANT_DIGITS = 18;


// Rounds a significand of 64 bits plus the next bit (half) and whether more lie below (sticky),
// ties to even; a carry out of the top adds one to the exponent.
void round_to_even(uint64_t& significand, int& exponent, bool half, bool sticky) {
  if (half && (sticky || (significand & 1u) != 0)) {
    // cppcheck-suppress knownConditionTrueFalse ; 2^64 - 1 carries out of the top
    if (++significand == 0) {
      significand = uint64_t{1} << 63;
      ++exponent;
    }
  }
}

// value * 10^scale, scale >= 0, as the exact product: its top 64 bits, the next one and whether
// any lies below.
void scale_up(const Big& value, int scale, uint64_t& significand, int& exponent, bool& half,
              bool& sticky) {
  Big power;
  power_of_ten(power, scale);
  Big product;
  multiply(value, power, product);
  int bits = bit_count(product);
  exponent = bits - 64;
  if (bits <= 64) {
    // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult): bits >= 1, value != 0
    significand = low_64(product) << (64 - bits);
    return;
  }
  significand = 0;
  for (int i = bits - 1; i >= bits - 64; --i)
    significand = (significand << 1) | (bit(product, i) ? 1u : 0u);
  half = bit(product, bits - 65);
  sticky = any_below(product, bits - 65);
}

// value / 10^count, count > 0: a quotient of 66 or 67 bits from the numerator or the denominator
// shifted, by long division, the rest sticky.
void scale_down(const Big& value, int count, uint64_t& significand, int& exponent, bool& half,
                bool& sticky) {
  Big numerator = value;
  Big denominator;
  power_of_ten(denominator, count);
  int shift = bit_count(denominator) - bit_count(value) + 66;
  if (shift >= 0)
    shift_left(numerator, shift);
  else
    shift_left(denominator, -shift);
  // One bit at a time, from the first place where the quotient can have a bit: the bits above it
  // are the remainder to start with.
  Unsigned128 quotient = 0;
  int first = bit_count(numerator) - bit_count(denominator);
  Big remainder = numerator;
  shift_right(remainder, first + 1);
  for (int i = first; i >= 0; --i) {
    shift_left(remainder, 1);
    if (bit(numerator, i)) {
      if (remainder.size == 0) set_value(remainder, 1);
      else remainder.limb[0] |= 1u;
    }
    quotient <<= 1;
    if (compare(remainder, denominator) >= 0) {
      subtract(remainder, denominator);
      quotient |= 1;
    }
  }
  int bits = 0;
  for (Unsigned128 q = quotient; q != 0; q >>= 1) ++bits;
  int drop = bits - 64;  // at least 2 by the choice of shift
  // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult): drop >= 2, as above
  significand = static_cast<uint64_t>(quotient >> drop);
  half = ((quotient >> (drop - 1)) & 1) != 0;
  Unsigned128 below_half = quotient & ((Unsigned128{1} << (drop - 1)) - 1);
  sticky = below_half != 0 || remainder.size != 0;
  exponent = drop - shift;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

constexpr int FIVES_IN_64_BITS = 27;
constexpr auto FIVE_POWERS = [] {  // 5^0 .. 5^27
  std::array<uint64_t, FIVES_IN_64_BITS + 1> powers{};
  powers[0] = 1;
  for (int i = 1; i <= FIVES_IN_64_BITS; ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

constexpr auto TEN_POWERS = [] {  // 10^0 .. 10^18
  std::array<uint64_t, SIGNIFICANT_DIGITS + 1> powers{};
  powers[0] = 1;
  for (int i = 1; i <= SIGNIFICANT_DIGITS; ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// 10^0 .. 10^27, exact in the extended format (5^27 < 2^63).
struct TenPower {
  Extended value = 0;
};
const std::array<TenPower, FIVES_IN_64_BITS + 1> TEN_POWERS_EXTENDED = [] {
  std::array<TenPower, FIVES_IN_64_BITS + 1> powers{};
  for (int i = 0; i <= FIVES_IN_64_BITS; ++i)
    powers[i].value = extended_from_parts(false, FIVE_POWERS[i], i);
  return powers;
}();

constexpr auto DIGIT_PAIRS = [] {  // "00" "01" .. "99"
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// scaled_floor by big-integer arithmetic, for every argument.
uint64_t scaled_floor_big(uint64_t significand, int exponent, int scale, bool& half_or_more) {
  Big w;
  set_value(w, significand);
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
  return low_64(w);
}
}  // namespace

uint64_t scaled_floor(uint64_t significand, int exponent, int scale, bool& half_or_more,
                      bool exactly) {
  // The common case in 128 bits: 5^27 < 2^63, so significand * 5^scale fits, and only a shift
  // to the right is left (the result fits in 64 bits, so nothing is lost above).
  if (scale >= 0 && scale <= FIVES_IN_64_BITS && !exactly) {
    uint64_t five_power = FIVE_POWERS[scale];
    int twos = exponent + scale;
    if (twos <= 0 && twos > -128) {
      Unsigned128 w = wide_product(significand, five_power);
      half_or_more = twos < 0 && ((w >> (-twos - 1)) & 1) != 0;
      return static_cast<uint64_t>(w >> -twos);
    }
  }
  return scaled_floor_big(significand, exponent, scale, half_or_more);
}

namespace {

// The eight decimal places of n < 10^8, in one word: its two halves of four places in lanes of
// 32 bits, each split into hundreds and the rest (x * 10486 >> 20 is x / 100 for x < 10^4) in
// lanes of 16 bits, each of those into tens and units (x * 103 >> 10 is x / 10 for x < 100) in
// bytes, the first place in the lowest byte; no product reaches the next lane.
void write_eight_digits(char* out, uint64_t n) {
  uint64_t v = (n / 10000) | ((n % 10000) << 32);
  uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007Fu;
  v = hundreds | ((v - hundreds * 100) << 16);
  uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000Fu;
  v = tens | ((v - tens * 10) << 8);
  v |= 0x3030303030303030u;
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((v >> (8 * i)) & 0xFF) << (8 * (7 - i));
    v = swapped;
  }
  std::memcpy(out, &v, sizeof v);
}

// The `count` significant digits (1..18) of a non-zero value's magnitude significand * 2^exponent
// (its significand below 2^64) and its decimal exponent e, with 10^e <= magnitude < 10^(e+1)
// before the rounding (half away from zero). Returns where in places they begin: at least
// PLACES_BEFORE '0' characters come before them and PLACES_AFTER zero bytes after them, so that
// copies of a fixed length can be made around them.
constexpr size_t PLACES_BEFORE = 8;
constexpr size_t PLACES_AFTER = 24;
constexpr size_t PLACES = PLACES_BEFORE + SIGNIFICANT_DIGITS + PLACES_AFTER;
char* significant_digits(uint64_t significand, int exponent, int count, char (&places)[PLACES],
                         int& e) {
  // floor(log10(2) * binary exponent): at or one below the decimal exponent (78913 / 2^18 is
  // log10(2) closely enough for every binary exponent of the extended format).
  int binary_exponent = exponent + 63;
  e = (binary_exponent * 78913) >> 18;
  uint64_t upper = TEN_POWERS[count];
  uint64_t lower = upper / 10;
  bool round_up;
  uint64_t scaled = scaled_floor(significand, exponent, count - 1 - e, round_up);
  // One digit too many when the estimate was one below: floor(floor(v) / 10) = floor(v / 10).
  // Taken either way and chosen after, without a branch that the data would decide.
  uint64_t tenth = scaled / 10;
  bool tenth_up = scaled - tenth * 10 >= 5;
  bool over = scaled >= upper;
  scaled = over ? tenth : scaled;
  round_up = over ? tenth_up : round_up;
  e += over ? 1 : 0;
  while (scaled < lower) {  // not reached while the estimate is never above the exponent
    --e;
    scaled = scaled_floor(significand, exponent, count - 1 - e, round_up);
  }
  scaled += round_up ? 1 : 0;
  if (scaled == upper) {  // 9.99..95 and above became 10.00..0
    scaled = lower;
    ++e;
  }
  // All 18 places (scaled < 10^count <= 10^18): the first two from a table, then twice eight; the
  // last `count` places are the digits, the places before them '0'.
  std::fill_n(places, PLACES_BEFORE, '0');
  std::memset(places + PLACES_BEFORE + SIGNIFICANT_DIGITS, 0, PLACES_AFTER);
  uint64_t high = scaled / 100000000u;
  std::memcpy(places + PLACES_BEFORE, &DIGIT_PAIRS[2 * (high / 100000000u)], 2);
  write_eight_digits(places + PLACES_BEFORE + 2, high % 100000000u);
  write_eight_digits(places + PLACES_BEFORE + 10, scaled % 100000000u);
  return places + PLACES_BEFORE + SIGNIFICANT_DIGITS - count;
}

// floor(2^(127 + bits of 5^k) / 5^k), k = 1 .. 27: 5^-k to 128 bits, the top one set, by long
// division one bit at a time (the remainder stays below 5^27 < 2^63).
struct Reciprocal {
  uint64_t high = 0;
  uint64_t low = 0;
  int shift = 0;  // 127 + the bit length of 5^k
};
constexpr auto FIVE_RECIPROCALS = [] {
  std::array<Reciprocal, FIVES_IN_64_BITS + 1> table{};
  for (int k = 1; k <= FIVES_IN_64_BITS; ++k) {
    uint64_t divisor = FIVE_POWERS[k];
    int length = 64 - std::countl_zero(divisor);
    Reciprocal& r = table[k];
    r.shift = 127 + length;
    uint64_t remainder = 1;  // the numerator's leading 1, then r.shift zeros
    for (int i = 0; i < r.shift; ++i) {
      remainder <<= 1;
      uint64_t bit = remainder >= divisor ? 1 : 0;
      if (bit != 0) remainder -= divisor;
      r.high = (r.high << 1) | (r.low >> 63);
      r.low = (r.low << 1) | bit;
    }
  }
  return table;
}();
}  // namespace

bool decimal_to_binary_fast(uint64_t whole, int scale, uint64_t& significand, int& exponent) {
  if (whole == 0 || scale < -FIVES_IN_64_BITS || scale > FIVES_IN_64_BITS) return false;
  if (scale >= 0) {  // whole * 5^scale exactly (below 2^127), rounded once to 64 bits
    Unsigned128 product = wide_product(whole, FIVE_POWERS[scale]);
    auto high = static_cast<uint64_t>(product >> 64);
    if (high == 0) {  // exact: shifted up to the top bit
      int leading = std::countl_zero(static_cast<uint64_t>(product));
      significand = static_cast<uint64_t>(product) << leading;
      exponent = scale - leading;
      return true;
    }
    int drop = 64 - std::countl_zero(high);  // 1 .. 63
    significand = static_cast<uint64_t>(product >> drop);
    bool half = ((static_cast<uint64_t>(product) >> (drop - 1)) & 1) != 0;
    bool sticky = (static_cast<uint64_t>(product) & ((uint64_t{1} << (drop - 1)) - 1)) != 0;
    exponent = scale + drop;
    round_to_even(significand, exponent, half, sticky);
    return true;
  }
  // whole / 5^k / 2^k: the whole number shifted to the top, times 5^-k to 128 bits. The product P
  // lies less than 2^64 below the exact one (w * 2^shift / 5^k), never on it (5^k does not divide
  // 2^shift), so that the exact bits below the rounding bit are never all zero: no quotient is a
  // tie, and the rounding is decided unless a carry from below 2^64 could reach the rounding bit
  // (P's bits between all ones), which is left to the exact routine. (That happens where the
  // quotient is exact, 5^k dividing the whole number, and only there: with 5^k < 2^63 no other
  // quotient has 63 equal bits in a row below its rounding bit.)
  int k = -scale;
  const Reciprocal& r = FIVE_RECIPROCALS[k];
  int leading = std::countl_zero(whole);
  uint64_t w = whole << leading;
  Unsigned128 low_product = wide_product(w, r.low);
  Unsigned128 top = wide_product(w, r.high) + (low_product >> 64);  // P above its 64 low bits
  auto top_high = static_cast<uint64_t>(top >> 64);
  auto top_low = static_cast<uint64_t>(top);
  bool round;
  uint64_t between;  // the bits of P from 64 to below the rounding bit
  if ((top_high >> 63) != 0) {  // P in [2^191, 2^192): significand from bits 191..128
    significand = top_high;
    round = (top_low >> 63) != 0;
    between = top_low & ~(uint64_t{1} << 63);
    exponent = 128 - r.shift - leading - k;
    if (between == ~(uint64_t{1} << 63)) return false;
  } else {  // P in [2^190, 2^191)
    significand = (top_high << 1) | (top_low >> 63);
    round = ((top_low >> 62) & 1) != 0;
    between = top_low & ((uint64_t{1} << 62) - 1);
    exponent = 127 - r.shift - leading - k;
    if (between == (uint64_t{1} << 62) - 1) return false;
  }
  // cppcheck-suppress knownConditionTrueFalse ; 2^64 - 1 rounded up carries out of the top
  if (round && ++significand == 0) {
    significand = uint64_t{1} << 63;
    ++exponent;
  }
  return true;
}

int store_literal(const char* token, size_t length, Real& r) {
  // The plain decimal: an optional sign, digits with one point among them (or none), at most 19
  // digits in all (so that they fit in 64 bits), no exponent.
  size_t i = 0;
  bool negative = false;
  if (length > 0 && (token[0] == '+' || token[0] == '-')) negative = token[i++] == '-';
  uint64_t whole = 0;
  size_t first = i;
  for (; i < length && is_digit(token[i]); ++i)
    whole = whole * 10 + static_cast<uint64_t>(token[i] - '0');
  size_t digits = i - first;
  size_t decimals = 0;
  if (i < length && token[i] == '.') {
    size_t point = ++i;
    for (; i < length && is_digit(token[i]); ++i)
      whole = whole * 10 + static_cast<uint64_t>(token[i] - '0');
    decimals = i - point;
  }
  digits += decimals;
  if (i == length && digits > 0 && digits <= 19 && length <= LITERAL_MAX) {
    if (whole == 0) {
      r = Real();
      return 0;
    }
    uint64_t significand;
    int exponent;
    if (decimal_to_binary_fast(whole, -static_cast<int>(decimals), significand, exponent))
      return try_store_normalized(negative, significand, exponent, r);
  }
  Extended value = 0;
  if (!parse_literal(token, length, value)) return -1;
  return try_store(value, r);
}

bool parse_literal(const char* token, size_t length, Extended& value) {
  if (length > LITERAL_MAX) return false;
  size_t i = 0;
  bool negative = false;
  // cppcheck-suppress uninitvar ; token[0, length) is set by read_real
  if (i < length && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  char digits[LITERAL_MAX];
  size_t count = 0;
  int fraction_digits = 0;
  bool seen_mantissa = false;
  while (i < length && is_digit(token[i])) {
    if (count > 0 || token[i] != '0') digits[count++] = token[i];  // leading zeros add nothing
    ++i;
    seen_mantissa = true;
  }
  if (i < length && token[i] == '.') {
    ++i;
    seen_mantissa = true;
    while (i < length && is_digit(token[i])) {
      if (count > 0 || token[i] != '0') digits[count++] = token[i];
      ++i;
      ++fraction_digits;
    }
  }
  if (!seen_mantissa) return false;
  int exponent = 0;
  if (i < length && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < length && (token[i] == '+' || token[i] == '-')) exponent_negative = token[i++] == '-';
    if (i == length) return false;
    while (i < length && is_digit(token[i])) {
      exponent = exponent * 10 + (token[i++] - '0');
      if (exponent >= EXPONENT_LIMIT) return false;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != length) return false;
  int scale = exponent - fraction_digits;
  if (count == 0) {
    value = Extended(0);
    return true;
  }
  if (count <= 19 && scale >= -27 && scale <= 27) {
    uint64_t whole = 0;
    for (size_t k = 0; k < count; ++k) whole = whole * 10 + static_cast<uint64_t>(digits[k] - '0');
    Extended mantissa = extended_from_integer(whole);
    if (negative) mantissa = -mantissa;
    const Extended& power = TEN_POWERS_EXTENDED[scale < 0 ? -scale : scale].value;
    value = scale >= 0 ? mantissa * power : mantissa / power;
    return true;
  }
  uint64_t significand;
  int binary_exponent;
  if (!decimal_to_binary(digits, count, scale, significand, binary_exponent)) return false;
  value = extended_from_parts(negative, significand, binary_exponent);
  return true;
}

bool decimal_to_binary(const char* digits, size_t count, int scale, uint64_t& significand,
                       int& exponent) {
  significand = 0;
  exponent = 0;
  if (count > DECIMAL_DIGITS_MAX) return false;
  // Far below the range the answer needs no arithmetic: the value lies below 10^(count + scale).
  if (static_cast<long>(count) + scale < -4960) return true;  // below 2^-16445: zero
  Big value;
  from_digits(value, digits, count);
  if (value.size == 0) return true;
  // value * 10^scale >= 2^(bits - 1) * 2^(scale * 3.3219) (log2(10) > 3.3219): at or above 2^16384
  // nothing is left to round.
  if (scale > 0 && bit_count(value) - 1 + static_cast<long>(scale) * 33219 / 10000 >= 16384)
    return false;
  bool half = false;
  bool sticky = false;
  if (scale >= 0)
    scale_up(value, scale, significand, exponent, half, sticky);
  else
    scale_down(value, -scale, significand, exponent, half, sticky);
  round_to_even(significand, exponent, half, sticky);
  if (exponent > LARGEST_EXPONENT) return false;
  if (exponent < SMALLEST_EXPONENT) significand = 0, exponent = 0;  // storage makes it 0 anyway
  return true;
}

size_t format_significant(Real value, int digits, char* out) {
  size_t length = 0;
  bool negative;
  uint64_t significand;
  int exponent;
  real_parts(value, negative, significand, exponent);
  if (significand == 0) {
    out[length++] = '0';
    return length;
  }
  char places[PLACES];
  int e = 0;
  const char* d = significant_digits(significand, exponent, digits, places, e);
  // The zeros at the end dropped, eight places at a time: the bytes that are '0' come out as zero
  // bytes, counted from the last place's end of the word (d[0] is never '0', and the places
  // before it are, so that the word may begin before it).
  int kept = digits;
  for (;;) {
    uint64_t word;
    std::memcpy(&word, d + kept - 8, sizeof word);
    word ^= 0x3030303030303030u;
    int zeros = (std::endian::native == std::endian::little ? std::countl_zero(word)
                                                             : std::countr_zero(word)) / 8;
    kept -= zeros;
    if (zeros < 8) break;
  }
  out[0] = '-';
  length = negative ? 1 : 0;
  if (e < -4 || e >= digits) {  // d.ddde+XX, as printf's %g
    out[length++] = d[0];
    if (kept > 1) {
      out[length++] = '.';
      std::memcpy(out + length, d + 1, SIGNIFICANT_DIGITS);
      length += static_cast<size_t>(kept - 1);
    }
    out[length++] = 'e';
    out[length++] = e < 0 ? '-' : '+';
    int magnitude = e < 0 ? -e : e;
    char exponent_digits[8];
    int count = 0;
    do exponent_digits[count++] = static_cast<char>('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (count < 2) exponent_digits[count++] = '0';
    while (count > 0) out[length++] = exponent_digits[--count];
    return length;
  }
  // ddd.ddd or 0.000ddd, by copies of a fixed length and choices without branches (the digits
  // have '0' characters before them and zero bytes after them; out has room for the copies:
  // 1 + 18 + 1 + 24 bytes at most). The integer part is the digits up to d[e], or the '0' before
  // them; the decimals start at d[e + 1] (for e < 0 with the zeros before the digits), and there
  // are kept - e - 1 of them.
  size_t whole = e < 0 ? 1 : static_cast<size_t>(e) + 1;
  std::memcpy(out + length, e < 0 ? d - 1 : d, SIGNIFICANT_DIGITS);
  length += whole;
  out[length] = '.';
  std::memcpy(out + length + 1, d + e + 1, PLACES_AFTER);
  int decimals = kept - e - 1;
  length += decimals > 0 ? static_cast<size_t>(decimals) + 1 : 0;
  return length;
}

size_t format_fixed(Real value, int width, int decimals, char* out) {
  bool negative;
  uint64_t significand;
  int exponent;
  real_parts(value, negative, significand, exponent);
  char places18[PLACES];
  char* digits = places18;
  int e = 0;
  int kept = 0;  // significant digits kept after the decimal rounding
  if (significand != 0) {
    digits = significant_digits(significand, exponent, SIGNIFICANT_DIGITS, places18, e);
    kept = SIGNIFICANT_DIGITS;
  }
  char text[FORMAT_FIXED_MAX];
  size_t length = 0;
  if (significand != 0 && e >= 36) {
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
    // The places from 20 before the first significant digit to 60 after it: the digits kept,
    // zeros around them, so that the integer part and the decimals are each one copy (with
    // digits kept, e + 1 + decimals >= 0 and e <= 35: the decimals start at most 18 places
    // before the first digit and end at most 54 after it).
    constexpr int BEFORE = 20;
    char places[BEFORE + 60];
    std::memset(places, '0', sizeof places);
    // cppcheck-suppress uninitvar ; digits are set whenever kept > 0
    std::memcpy(places + BEFORE, digits, static_cast<size_t>(kept));
    if (negative) text[length++] = '-';
    if (e < 0 || kept == 0) {
      text[length++] = '0';
    } else {
      std::memcpy(text + length, places + BEFORE, static_cast<size_t>(e) + 1);
      length += static_cast<size_t>(e) + 1;
    }
    if (decimals > 0) {
      text[length++] = '.';
      int first = (kept == 0) ? 0 : e + 1;  // position of the first decimal
      std::memcpy(text + length, kept == 0 ? places : places + BEFORE + first,
                  static_cast<size_t>(decimals));
      length += static_cast<size_t>(decimals);
    }
  }
  size_t padding = width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
  for (size_t i = 0; i < padding; ++i) out[i] = ' ';
  std::memcpy(out + padding, text, length);
  return padding + length;
}
