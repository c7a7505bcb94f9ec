// The soft extended format against tables of worked cases (on every processor) and against x87
// itself (on x86, where long double is the 80-bit format and its +, -, *, / are x87's): random
// operands over the program's exponents and the whole format, constructed ties and near-ties,
// the edges of underflow and overflow, signed zeros, infinities, NaNs and refused encodings. Bit
// patterns are compared exactly. SoftExtendedMany.* repeats the comparison with
// SPLINE_SOFT_EXTENDED_PAIRS random pairs per kind of case (default 100000).
#include "spline/soft_extended.h"

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {
using Wide = Unsigned128;

// Bit 63 is the format's explicit leading bit, so with exponent 0x3FFF the pattern LEADING + k is
// the value 1 + k * 2^-63. That makes the tables readable as arithmetic: LEADING + 2 is two units
// in the last place above 1.
constexpr uint64_t LEADING = uint64_t{1} << 63;
constexpr uint64_t ONES = ~uint64_t{0};

// The arguments come in the order hex prints them, sign and exponent first, which is the reverse
// of the struct's members. A brace initializer written straight into SoftExtended needs the
// significand first.
constexpr SoftExtended bits(uint16_t sign_and_exponent, uint64_t significand) {
  return {significand, sign_and_exponent};
}

// Four digits, a colon and sixteen digits make 21 characters plus the terminator, so 32 bytes hold
// the text. The zero padding matters: the printed form can be copied back into a table as a bits()
// call.
std::string hex(SoftExtended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.sign_and_exponent,
                static_cast<unsigned long long>(x.significand));
  return text;
}

// Equality of patterns, not of values: -0 differs from +0, and a NaN equals itself when sign and
// payload agree. soft_equal would be wrong here, since it calls the two zeros equal and any NaN
// unequal to itself.
bool same(SoftExtended a, SoftExtended b) {
  return a.significand == b.significand && a.sign_and_exponent == b.sign_and_exponent;
}

// Values used by the tables, named by what they are.
constexpr SoftExtended POSITIVE_ZERO = bits(0x0000, 0);
constexpr SoftExtended NEGATIVE_ZERO = bits(0x8000, 0);
constexpr SoftExtended ONE = bits(0x3FFF, LEADING);
constexpr SoftExtended MINUS_ONE = bits(0xBFFF, LEADING);
constexpr SoftExtended TWO = bits(0x4000, LEADING);
constexpr SoftExtended ONE_AND_A_HALF = bits(0x3FFF, 0xC000000000000000);
constexpr SoftExtended ONE_PLUS_ULP = bits(0x3FFF, LEADING + 1);  // 1 + 2^-63
// 0x3FBF is 16383 - 64. The last place of 1 is worth 2^-63, so adding this value to 1 lands
// exactly halfway between two representable neighbours, which is what most of the addition ties
// below start from.
constexpr SoftExtended TWO_TO_MINUS_64 = bits(0x3FBF, LEADING);   // half of 1's unit in last place
constexpr SoftExtended TWO_TO_MINUS_65 = bits(0x3FBE, LEADING);
// Exponent 0 shares the scale of exponent 1, so one unit of the significand is 2^-63 * 2^-16382 =
// 2^-16445, not half of that.
constexpr SoftExtended SMALLEST_DENORMAL = bits(0x0000, 1);  // 2^-16445
// One more unit carries into bit 63. The sum must then be encoded with exponent 1, since exponent
// 0 with the leading bit set is the pseudo-denormal that results may not use.
constexpr SoftExtended LARGEST_DENORMAL = bits(0x0000, LEADING - 1);
constexpr SoftExtended SMALLEST_NORMAL = bits(0x0001, LEADING);  // 2^-16382
constexpr SoftExtended LARGEST = bits(0x7FFE, ONES);
// The trailing underscore keeps the name clear of the INFINITY macro that <cmath> defines.
constexpr SoftExtended INFINITY_ = bits(0x7FFF, LEADING);
constexpr SoftExtended MINUS_INFINITY = bits(0xFFFF, LEADING);
constexpr SoftExtended DEFAULT_NAN = bits(0xFFFF, 0xC000000000000000);
constexpr SoftExtended QUIET_NAN_1 = bits(0x7FFF, 0xC000000000000001);
constexpr SoftExtended MINUS_QUIET_NAN_1 = bits(0xFFFF, 0xC000000000000001);
constexpr SoftExtended QUIET_NAN_2 = bits(0x7FFF, 0xC000000000000002);
// Bit 62 is clear, which makes it signalling, and the payload is 5. Made quiet it becomes
// 0xC000000000000005: the payload survives and just bit 62 changes.
constexpr SoftExtended SIGNALLING_NAN_5 = bits(0x7FFF, 0x8000000000000005);
constexpr SoftExtended MINUS_SIGNALLING_NAN_1 = bits(0xFFFF, 0x8000000000000001);
// Bit 63 is clear although the exponent is not 0, so this is a refused encoding. It must not be
// read as the 0.5 that the encoding formula would give; arithmetic on it yields the default NaN.
constexpr SoftExtended UNNORMAL = bits(0x3FFF, 0x4000000000000000);
constexpr SoftExtended PSEUDO_ZERO = bits(0x3FFF, 0);
constexpr SoftExtended PSEUDO_DENORMAL = bits(0x0000, LEADING);  // stands for 2^-16382
constexpr SoftExtended PSEUDO_INFINITY = bits(0x7FFF, 0);
constexpr SoftExtended PSEUDO_NAN = bits(0x7FFF, 0x4000000000000001);

// The enumerators' values index OPERATION_NAMES and OPERATION_SIGNS, and compare_everything casts
// 0 to 3 to this type. Their order and those arrays must be changed together.
enum class Operation { ADD, SUB, MUL, DIV };
const char* const OPERATION_NAMES[] = {"add", "sub", "mul", "div"};
const char OPERATION_SIGNS[] = {'+', '-', '*', '/'};

// Dispatches to the function under test, as x87 does for the processor, so that tables and random
// pairs can carry the operation as data.
SoftExtended soft(Operation operation, SoftExtended a, SoftExtended b) {
  switch (operation) {
    case Operation::ADD:
      return soft_add(a, b);
    case Operation::SUB:
      return soft_sub(a, b);
    case Operation::MUL:
      return soft_mul(a, b);
    case Operation::DIV:
      return soft_div(a, b);
  }
  // Reached only with a value outside the four enumerators; it is there so that every path returns
  // something.
  return DEFAULT_NAN;
}

// ---- Worked cases: the expected bits were reasoned out by hand (comments); on x86 they are also
// checked against x87 below.

struct OperationCase {
  // Says which rule the row pins down and is printed when the row fails, beside the operands and
  // both results.
  const char* what;
  Operation operation;
  SoftExtended a, b, expected;
};

// Both this table's test and WorkedResultsAreX87s read these rows, so a row must state what x87
// really gives. An example of the reasoning: 0x20BF is 2^-8000 and 0x1F02 is 2^-8445, so 1.5 *
// 2^-8000 times 2^-8445 is 1.5 units of 2^-16445, halfway between 1 and 2 units, and the even 2
// wins.
const OperationCase OPERATION_CASES[] = {
    // Ties to even at 2^-64, half of the unit in the last place of 1.
    {"1 + 2^-64: a tie, 1 is even", Operation::ADD, ONE, TWO_TO_MINUS_64, ONE},
    {"(1 + 2^-63) + 2^-64: a tie, up to the even 1 + 2^-62", Operation::ADD, ONE_PLUS_ULP,
     TWO_TO_MINUS_64, bits(0x3FFF, LEADING + 2)},
    {"1 + (2^-64 + 2^-127): just above the tie", Operation::ADD, ONE, bits(0x3FBF, LEADING + 1),
     ONE_PLUS_ULP},
    {"1 + (2^-64 - 2^-128): just below the tie", Operation::ADD, ONE, bits(0x3FBE, ONES), ONE},
    {"-1 - 2^-64: a negative tie", Operation::SUB, MINUS_ONE, TWO_TO_MINUS_64, MINUS_ONE},
    {"(2 - 2^-63) + 2^-64: a tie carried into the exponent", Operation::ADD, bits(0x3FFF, ONES),
     TWO_TO_MINUS_64, TWO},
    {"1.5 + 1.5 = 3: an exact carry", Operation::ADD, ONE_AND_A_HALF, ONE_AND_A_HALF,
     bits(0x4000, 0xC000000000000000)},
    {"1 - 2^-65: a tie below 1, to the even 1", Operation::SUB, ONE, TWO_TO_MINUS_65, ONE},
    {"1 - 2^-64: exact, one place lower", Operation::SUB, ONE, TWO_TO_MINUS_64, bits(0x3FFE, ONES)},
    {"1 - (2^-65 + 2^-128): below the tie", Operation::SUB, ONE, bits(0x3FBE, LEADING + 1),
     bits(0x3FFE, ONES)},
    {"1 - 2^-200: sticky alone, nearer to 1", Operation::SUB, ONE, bits(0x3F37, LEADING), ONE},
    {"(1 - 2^-64) - 2^-200: a hair below, kept", Operation::SUB, bits(0x3FFE, ONES),
     bits(0x3F37, LEADING), bits(0x3FFE, ONES)},
    {"1 + 2^-200", Operation::ADD, ONE, bits(0x3F37, LEADING), ONE},
    // Signed zeros.
    {"1.5 - 1.5 = +0", Operation::SUB, ONE_AND_A_HALF, ONE_AND_A_HALF, POSITIVE_ZERO},
    {"-1.5 + 1.5 = +0", Operation::ADD, bits(0xBFFF, 0xC000000000000000), ONE_AND_A_HALF,
     POSITIVE_ZERO},
    {"-0 + -0 = -0", Operation::ADD, NEGATIVE_ZERO, NEGATIVE_ZERO, NEGATIVE_ZERO},
    {"+0 + -0 = +0", Operation::ADD, POSITIVE_ZERO, NEGATIVE_ZERO, POSITIVE_ZERO},
    {"-0 - +0 = -0", Operation::SUB, NEGATIVE_ZERO, POSITIVE_ZERO, NEGATIVE_ZERO},
    {"-0 - -0 = +0", Operation::SUB, NEGATIVE_ZERO, NEGATIVE_ZERO, POSITIVE_ZERO},
    {"-0 * 3 = -0", Operation::MUL, NEGATIVE_ZERO, bits(0x4000, 0xC000000000000000), NEGATIVE_ZERO},
    {"0 / -1 = -0", Operation::DIV, POSITIVE_ZERO, MINUS_ONE, NEGATIVE_ZERO},
    {"denormal + 0 keeps the denormal", Operation::ADD, SMALLEST_DENORMAL, NEGATIVE_ZERO,
     SMALLEST_DENORMAL},
    // Denormals and gradual underflow.
    {"smallest denormal twice", Operation::ADD, SMALLEST_DENORMAL, SMALLEST_DENORMAL,
     bits(0x0000, 2)},
    {"largest denormal + smallest = smallest normal", Operation::ADD, LARGEST_DENORMAL,
     SMALLEST_DENORMAL, SMALLEST_NORMAL},
    {"smallest normal - its successor = -2^-16445", Operation::SUB, SMALLEST_NORMAL,
     bits(0x0001, LEADING + 1), bits(0x8000, 1)},
    {"pseudo-denormal + 0 becomes its normal encoding", Operation::ADD, PSEUDO_DENORMAL,
     POSITIVE_ZERO, SMALLEST_NORMAL},
    {"2^-8000 * 2^-8400 = 2^-16400, an exact denormal", Operation::MUL, bits(0x20BF, LEADING),
     bits(0x1F2F, LEADING), bits(0x0000, uint64_t{1} << 45)},
    {"1.5 units of the denormal place: a tie, up to 2", Operation::MUL,
     bits(0x20BF, 0xC000000000000000), bits(0x1F02, LEADING), bits(0x0000, 2)},
    {"2.5 units of the denormal place: a tie, down to 2", Operation::MUL,
     bits(0x20BF, 0xA000000000000000), bits(0x1F03, LEADING), bits(0x0000, 2)},
    {"half the smallest denormal: a tie, to +0", Operation::MUL, bits(0x20BF, LEADING),
     bits(0x1F01, LEADING), POSITIVE_ZERO},
    {"minus half the smallest denormal: to -0", Operation::MUL, bits(0xA0BF, LEADING),
     bits(0x1F01, LEADING), NEGATIVE_ZERO},
    {"just above half the smallest denormal", Operation::MUL, bits(0x20BF, LEADING + 1),
     bits(0x1F01, LEADING), SMALLEST_DENORMAL},
    {"a denormal tie broken only by the product's last bit, shifted out: up to the odd",
     Operation::MUL, bits(0x20BF, 0x800000000000000B), bits(0x1F3F, 0xAE8BA2E8BA2E8BA3),
     bits(0x0000, 0x2BA2E8BA2E8BA2ED)},
    {"2^63 - 1/2 denormal units: a tie, up into the smallest normal", Operation::MUL,
     bits(0x20BF, ONES), bits(0x1F40, LEADING), SMALLEST_NORMAL},
    {"3 * 2^-16445 / 2: a tie, up to 2 units", Operation::DIV, bits(0x0000, 3), TWO,
     bits(0x0000, 2)},
    {"5 * 2^-16445 / 2: a tie, down to 2 units", Operation::DIV, bits(0x0000, 5), TWO,
     bits(0x0000, 2)},
    {"7 * 2^-16445 / 2: a tie, up to 4 units", Operation::DIV, bits(0x0000, 7), TWO,
     bits(0x0000, 4)},
    {"smallest denormal / -2: a tie, to -0", Operation::DIV, SMALLEST_DENORMAL,
     bits(0xC000, LEADING), NEGATIVE_ZERO},
    {"smallest denormal / (2 - 2^-63): just above the tie", Operation::DIV, SMALLEST_DENORMAL,
     bits(0x3FFF, ONES), SMALLEST_DENORMAL},
    {"1 / largest: a denormal", Operation::DIV, ONE, LARGEST, bits(0x0000, uint64_t{1} << 61)},
    // Products and quotients rounded in the middle of the range.
    {"(1 + 2^-63)^2 = 1 + 2^-62 + 2^-126: below the tie", Operation::MUL, ONE_PLUS_ULP,
     ONE_PLUS_ULP, bits(0x3FFF, LEADING + 2)},
    {"(1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: a tie, even", Operation::MUL,
     bits(0x3FFF, LEADING + (uint64_t{1} << 31)), bits(0x3FFF, LEADING + (uint64_t{1} << 31)),
     bits(0x3FFF, LEADING + (uint64_t{1} << 32))},
    {"1.5 * (1 + 2^-63): a tie, up to the even", Operation::MUL, ONE_AND_A_HALF, ONE_PLUS_ULP,
     bits(0x3FFF, 0xC000000000000002)},
    {"1.5 * (1 + 3 * 2^-63): a tie, down to the even", Operation::MUL, ONE_AND_A_HALF,
     bits(0x3FFF, LEADING + 3), bits(0x3FFF, 0xC000000000000004)},
    {"1.5 * 1.5 = 2.25: a product of two places", Operation::MUL, ONE_AND_A_HALF, ONE_AND_A_HALF,
     bits(0x4000, 0x9000000000000000)},
    {"(2 - 2^-63)^2 = 4 - 2^-61 + 2^-126: just above 4 - 2^-61", Operation::MUL,
     bits(0x3FFF, ONES), bits(0x3FFF, ONES), bits(0x4000, ONES - 1)},
    {"-(2 - 2^-63) * (1 + 2^-63) = -(2 + 2^-63 - 2^-126): below the tie at 2", Operation::MUL,
     bits(0xBFFF, ONES), ONE_PLUS_ULP, bits(0xC000, LEADING)},
    {"1/3", Operation::DIV, ONE, bits(0x4000, 0xC000000000000000),
     bits(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
    {"2/3", Operation::DIV, TWO, bits(0x4000, 0xC000000000000000),
     bits(0x3FFE, 0xAAAAAAAAAAAAAAAB)},
    {"1/10", Operation::DIV, ONE, bits(0x4002, 0xA000000000000000),
     bits(0x3FFB, 0xCCCCCCCCCCCCCCCD)},
    {"-2/3", Operation::DIV, bits(0xC000, LEADING), bits(0x4000, 0xC000000000000000),
     bits(0xBFFE, 0xAAAAAAAAAAAAAAAB)},
    {"a quotient about 2^-129 above a tie, known from the last remainder alone", Operation::DIV,
     bits(0x3FFF, 0xAE66666666666674), bits(0x3FFF, 0xC00000000000000F),
     bits(0x3FFE, 0xE888888888888889)},
    {"a quotient a hair below a tie: down", Operation::DIV, bits(0x3FFF, 0xB800000000000003),
     bits(0x3FFF, 0xC000000000000003), bits(0x3FFE, 0xF555555555555555)},
    {"(2 - 2^-63) / (2 - 2^-63) = 1", Operation::DIV, bits(0x3FFF, ONES), bits(0x3FFF, ONES), ONE},
    // Overflow.
    {"largest + largest = infinity", Operation::ADD, LARGEST, LARGEST, INFINITY_},
    {"largest + half its unit: a tie, up to infinity", Operation::ADD, LARGEST,
     bits(0x7FBE, LEADING), INFINITY_},
    {"largest + just below half its unit", Operation::ADD, LARGEST, bits(0x7FBD, ONES), LARGEST},
    {"-largest - largest = -infinity", Operation::SUB, bits(0xFFFE, ONES), LARGEST,
     MINUS_INFINITY},
    {"2^8192 * 2^8192 = infinity", Operation::MUL, bits(0x5FFF, LEADING), bits(0x5FFF, LEADING),
     INFINITY_},
    {"(2 - 2^-63) * 2^8191 * 2^8192 = largest", Operation::MUL, bits(0x5FFE, ONES),
     bits(0x5FFF, LEADING), LARGEST},
    {"largest / 0.5 = infinity", Operation::DIV, LARGEST, bits(0x3FFE, LEADING), INFINITY_},
    {"-largest * 2 = -infinity", Operation::MUL, bits(0xFFFE, ONES), TWO, MINUS_INFINITY},
    // Division by zero, infinities, invalid operations.
    {"-1 / +0 = -infinity", Operation::DIV, MINUS_ONE, POSITIVE_ZERO, MINUS_INFINITY},
    {"1 / -0 = -infinity", Operation::DIV, ONE, NEGATIVE_ZERO, MINUS_INFINITY},
    {"-1 / -0 = +infinity", Operation::DIV, MINUS_ONE, NEGATIVE_ZERO, INFINITY_},
    {"a denormal / 0 = infinity", Operation::DIV, bits(0x8000, 1), POSITIVE_ZERO, MINUS_INFINITY},
    {"0 / 0", Operation::DIV, POSITIVE_ZERO, NEGATIVE_ZERO, DEFAULT_NAN},
    {"infinity / infinity", Operation::DIV, INFINITY_, MINUS_INFINITY, DEFAULT_NAN},
    {"infinity - infinity", Operation::SUB, INFINITY_, INFINITY_, DEFAULT_NAN},
    {"infinity + -infinity", Operation::ADD, INFINITY_, MINUS_INFINITY, DEFAULT_NAN},
    {"0 * -infinity", Operation::MUL, POSITIVE_ZERO, MINUS_INFINITY, DEFAULT_NAN},
    {"infinity + infinity", Operation::ADD, INFINITY_, INFINITY_, INFINITY_},
    {"infinity - -infinity", Operation::SUB, INFINITY_, MINUS_INFINITY, INFINITY_},
    {"1 - infinity", Operation::SUB, ONE, INFINITY_, MINUS_INFINITY},
    {"infinity * -2", Operation::MUL, INFINITY_, bits(0xC000, LEADING), MINUS_INFINITY},
    {"infinity / 0 = infinity", Operation::DIV, INFINITY_, POSITIVE_ZERO, INFINITY_},
    {"-0 / infinity = -0", Operation::DIV, NEGATIVE_ZERO, INFINITY_, NEGATIVE_ZERO},
    {"-3 / infinity = -0", Operation::DIV, bits(0xC000, 0xC000000000000000), INFINITY_,
     NEGATIVE_ZERO},
    // NaNs passed on, made quiet.
    {"signalling NaN + 1: made quiet", Operation::ADD, SIGNALLING_NAN_5, ONE,
     bits(0x7FFF, 0xC000000000000005)},
    {"1 - negative signalling NaN: its sign kept", Operation::SUB, ONE, MINUS_SIGNALLING_NAN_1,
     bits(0xFFFF, 0xC000000000000001)},
    {"two quiet NaNs: the larger significand", Operation::ADD, QUIET_NAN_1, QUIET_NAN_2,
     QUIET_NAN_2},
    {"two quiet NaNs, other order", Operation::MUL, QUIET_NAN_2, QUIET_NAN_1, QUIET_NAN_2},
    {"quiet and signalling NaN: the quiet one, though smaller", Operation::ADD, SIGNALLING_NAN_5,
     QUIET_NAN_1, QUIET_NAN_1},
    {"equal significands: the positive one", Operation::SUB, MINUS_QUIET_NAN_1, QUIET_NAN_1,
     QUIET_NAN_1},
    {"equal significands, other order", Operation::DIV, QUIET_NAN_1, MINUS_QUIET_NAN_1,
     QUIET_NAN_1},
    {"NaN * 0", Operation::MUL, QUIET_NAN_1, POSITIVE_ZERO, QUIET_NAN_1},
    {"infinity * NaN", Operation::MUL, INFINITY_, MINUS_QUIET_NAN_1, MINUS_QUIET_NAN_1},
    {"0 / NaN", Operation::DIV, POSITIVE_ZERO, QUIET_NAN_1, QUIET_NAN_1},
    // Encodings x87 refuses: invalid, before any NaN is passed on.
    {"unnormal + 1", Operation::ADD, UNNORMAL, ONE, DEFAULT_NAN},
    {"unnormal * 0", Operation::MUL, UNNORMAL, POSITIVE_ZERO, DEFAULT_NAN},
    {"pseudo-zero + 1", Operation::ADD, PSEUDO_ZERO, ONE, DEFAULT_NAN},
    {"quiet NaN + unnormal", Operation::ADD, QUIET_NAN_1, UNNORMAL, DEFAULT_NAN},
    {"pseudo-infinity / 0", Operation::DIV, PSEUDO_INFINITY, POSITIVE_ZERO, DEFAULT_NAN},
    {"pseudo-NaN - quiet NaN", Operation::SUB, PSEUDO_NAN, QUIET_NAN_1, DEFAULT_NAN},
    {"pseudo-denormal * 1 = smallest normal", Operation::MUL, PSEUDO_DENORMAL, ONE,
     SMALLEST_NORMAL},
    {"pseudo-denormal / 0 = infinity", Operation::DIV, PSEUDO_DENORMAL, POSITIVE_ZERO, INFINITY_},
};

// Needs no x87 instruction, so this is the check of the arithmetic that other processors get as
// well.
TEST(SoftExtendedTable, OperationsGiveTheWorkedResults) {
  for (const OperationCase& c : OPERATION_CASES) {
    SoftExtended got = soft(c.operation, c.a, c.b);
    // An EXPECT rather than an ASSERT, so one wrong row does not hide the rows after it. The
    // comparison is on bits, so a zero of the wrong sign or a NaN with another payload fails.
    EXPECT_TRUE(same(got, c.expected))
        << c.what << ": " << hex(c.a) << ' ' << OPERATION_SIGNS[static_cast<int>(c.operation)]
        << ' ' << hex(c.b) << " gave " << hex(got) << ", expected " << hex(c.expected);
  }
}

// Negation is not arithmetic: a signalling NaN has to come back still signalling and a refused
// encoding still refused, neither replaced by the default NaN. Hence the operands from those
// classes beside the ordinary ones.
TEST(SoftExtendedTable, NegationFlipsTheSignBitOfAnything) {
  for (SoftExtended x : {POSITIVE_ZERO, ONE, SMALLEST_DENORMAL, INFINITY_, DEFAULT_NAN,
                         SIGNALLING_NAN_5, UNNORMAL, PSEUDO_NAN}) {
    SoftExtended negated = soft_neg(x);
    EXPECT_EQ(negated.significand, x.significand) << hex(x);
    EXPECT_EQ(negated.sign_and_exponent, x.sign_and_exponent ^ 0x8000) << hex(x);
  }
  // Evaluated by the compiler, so it also holds soft_neg to being usable in constant expressions.
  static_assert(soft_neg(ONE).sign_and_exponent == 0xBFFF);
}

// One row serves for both orders of the operands: the test derives what b against a must give from
// what a against b gives.
struct CompareCase {
  const char* what;
  SoftExtended a, b;
  SoftOrder expected;
};

// WorkedResultsAreX87s reads these rows too. The pseudo-denormal is the case to watch: its
// exponent field is 0 like the largest denormal's, yet it equals the smallest normal, whose field
// is 1, so comparing the raw fields would misorder it.
const CompareCase COMPARE_CASES[] = {
    {"-0 and +0", NEGATIVE_ZERO, POSITIVE_ZERO, SoftOrder::EQUAL},
    {"1 and 1 + 2^-63", ONE, ONE_PLUS_ULP, SoftOrder::LESS},
    {"-1 and -(1 + 2^-63)", MINUS_ONE, soft_neg(ONE_PLUS_ULP), SoftOrder::GREATER},
    {"smallest denormal and +0", SMALLEST_DENORMAL, POSITIVE_ZERO, SoftOrder::GREATER},
    {"-smallest denormal and -0", bits(0x8000, 1), NEGATIVE_ZERO, SoftOrder::LESS},
    {"largest denormal and smallest normal", LARGEST_DENORMAL, SMALLEST_NORMAL, SoftOrder::LESS},
    {"pseudo-denormal and smallest normal", PSEUDO_DENORMAL, SMALLEST_NORMAL, SoftOrder::EQUAL},
    {"pseudo-denormal and largest denormal", PSEUDO_DENORMAL, LARGEST_DENORMAL,
     SoftOrder::GREATER},
    {"largest and infinity", LARGEST, INFINITY_, SoftOrder::LESS},
    {"-infinity and -largest", MINUS_INFINITY, bits(0xFFFE, ONES), SoftOrder::LESS},
    {"infinity and infinity", INFINITY_, INFINITY_, SoftOrder::EQUAL},
    {"-1 and +0", MINUS_ONE, POSITIVE_ZERO, SoftOrder::LESS},
    {"-0 and 1", NEGATIVE_ZERO, ONE, SoftOrder::LESS},
    {"2 and 1.5", TWO, ONE_AND_A_HALF, SoftOrder::GREATER},
    {"NaN and itself", QUIET_NAN_1, QUIET_NAN_1, SoftOrder::UNORDERED},
    {"1 and a signalling NaN", ONE, SIGNALLING_NAN_5, SoftOrder::UNORDERED},
    {"infinity and the default NaN", INFINITY_, DEFAULT_NAN, SoftOrder::UNORDERED},
    {"unnormal and itself", UNNORMAL, UNNORMAL, SoftOrder::UNORDERED},
    {"pseudo-zero and 0", PSEUDO_ZERO, POSITIVE_ZERO, SoftOrder::UNORDERED},
    {"pseudo-infinity and 1", PSEUDO_INFINITY, ONE, SoftOrder::UNORDERED},
};

TEST(SoftExtendedTable, ComparisonsOrderAsWorkedOut) {
  for (const CompareCase& c : COMPARE_CASES) {
    EXPECT_EQ(soft_compare(c.a, c.b), c.expected) << c.what;
    // Swapping the operands exchanges LESS and GREATER, while EQUAL and UNORDERED are symmetric
    // and stay as they are.
    SoftOrder reversed = c.expected == SoftOrder::LESS      ? SoftOrder::GREATER
                         : c.expected == SoftOrder::GREATER ? SoftOrder::LESS
                                                            : c.expected;
    EXPECT_EQ(soft_compare(c.b, c.a), reversed) << c.what << ", reversed";
    EXPECT_EQ(soft_less(c.a, c.b), c.expected == SoftOrder::LESS) << c.what;
    EXPECT_EQ(soft_equal(c.a, c.b), c.expected == SoftOrder::EQUAL) << c.what;
    // Must be false for an unordered pair, so it cannot be checked as the negation of GREATER: for
    // a NaN that would expect true.
    EXPECT_EQ(soft_less_equal(c.a, c.b),
              c.expected == SoftOrder::LESS || c.expected == SoftOrder::EQUAL)
        << c.what;
  }
}

// The expected integer is the one x87 stores, so the rows that are out of range or invalid hold
// SOFT_EXTENDED_INTEGER_INDEFINITE.
struct ToIntegerCase {
  const char* what;
  SoftExtended x;
  int64_t expected;
};

TEST(SoftExtendedTable, ToIntegerRoundsHalvesToEven) {
  // The edge of the range turns on rounding before the range check. With exponent 0x403D the value
  // is half the significand: ONES - 1 gives 2^63 - 1, which fits, but ONES gives 2^63 - 1/2, a tie
  // that goes up to 2^63 and no longer fits. With a minus sign the same tie gives -2^63, which
  // does fit. INT64_MIN is thus both a proper result and the indefinite.
  const ToIntegerCase cases[] = {
      {"+0", POSITIVE_ZERO, 0},
      {"-0", NEGATIVE_ZERO, 0},
      {"0.5: a tie, to 0", bits(0x3FFE, LEADING), 0},
      {"-0.5: a tie, to 0", bits(0xBFFE, LEADING), 0},
      {"0.5 + 2^-64: just above", bits(0x3FFE, LEADING + 1), 1},
      {"0.25", bits(0x3FFD, LEADING), 0},
      {"1.5: a tie, to 2", ONE_AND_A_HALF, 2},
      {"2.5: a tie, to 2", bits(0x4000, 0xA000000000000000), 2},
      {"-2.5: a tie, to -2", bits(0xC000, 0xA000000000000000), -2},
      {"-3.5: a tie, to -4", bits(0xC000, 0xE000000000000000), -4},
      {"2 - 2^-63", bits(0x3FFF, ONES), 2},
      {"the smallest denormal", SMALLEST_DENORMAL, 0},
      {"a pseudo-denormal", PSEUDO_DENORMAL, 0},
      {"2^63 - 1", bits(0x403D, ONES - 1), INT64_MAX},
      {"2^63 - 1/2: a tie, up to 2^63, too large", bits(0x403D, ONES),
       SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"-(2^63 - 1/2): a tie, to -2^63, which fits", bits(0xC03D, ONES), INT64_MIN},
      {"2^63 - 1.5: a tie, down to 2^63 - 2", bits(0x403D, ONES - 2), INT64_MAX - 1},
      {"-2^63", bits(0xC03E, LEADING), INT64_MIN},
      {"2^63", bits(0x403E, LEADING), SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"-(2^63 + 1)", bits(0xC03E, LEADING + 1), SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"2^64", bits(0x403F, LEADING), SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"largest", LARGEST, SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"infinity", INFINITY_, SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"-infinity", MINUS_INFINITY, SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"a NaN", QUIET_NAN_1, SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"an unnormal", UNNORMAL, SOFT_EXTENDED_INTEGER_INDEFINITE},
      {"4 * 10^18", bits(0x403C, 0xDE0B6B3A76400000), 4000000000000000000},
  };
  for (const ToIntegerCase& c : cases) EXPECT_EQ(soft_to_int64(c.x), c.expected) << c.what;
}

TEST(SoftExtendedTable, IntegersAreExact) {
  EXPECT_TRUE(same(soft_from_int32(0), POSITIVE_ZERO));
  EXPECT_TRUE(same(soft_from_int32(1), ONE));
  EXPECT_TRUE(same(soft_from_int32(-1), MINUS_ONE));
  EXPECT_TRUE(same(soft_from_int32(3), bits(0x4000, 0xC000000000000000)));
  // The magnitude is 2^31, so the exponent is 16383 + 31 = 0x401E, and the sign bit makes it
  // 0xC01E.
  EXPECT_TRUE(same(soft_from_int32(INT32_MIN), bits(0xC01E, LEADING)));
  // 2^31 - 1 has 31 significant bits, so it is shifted up by 33 places to bring its top bit to bit
  // 63, and the exponent is 16383 + 30 = 0x401D.
  EXPECT_TRUE(same(soft_from_int32(INT32_MAX), bits(0x401D, 0xFFFFFFFE00000000)));
  // The one negative int64_t without a positive counterpart: its magnitude 2^63 exists only as an
  // unsigned number, which is how the conversion has to take it.
  EXPECT_TRUE(same(soft_from_int64(INT64_MIN), bits(0xC03E, LEADING)));
  EXPECT_TRUE(same(soft_from_int64(INT64_MAX), bits(0x403D, ONES - 1)));
  EXPECT_TRUE(same(soft_from_uint64(ONES), bits(0x403E, ONES)));
  EXPECT_TRUE(same(soft_from_uint64(0), POSITIVE_ZERO));
  // 640 is 1.25 * 2^9: the exponent is 16383 + 9 = 0x4008, and 1.25 puts 101 in the top bits, 0xA
  // in the leading digit.
  static_assert(soft_from_int32(640).sign_and_exponent == 0x4008);
  static_assert(soft_from_int32(640).significand == 0xA000000000000000);
}

TEST(SoftExtendedTable, DoublesAreExact) {
  EXPECT_TRUE(same(soft_from_double(1.0), ONE));
  EXPECT_TRUE(same(soft_from_double(-0.0), NEGATIVE_ZERO));
  // A double has 53 significant bits, so the last 11 bits here are zero. This is the double
  // nearest to 0.1 carried over exactly, not the 1/10 of the operation table, which ends in CCCD.
  EXPECT_TRUE(same(soft_from_double(0.1), bits(0x3FFB, 0xCCCCCCCCCCCCD000)));
  EXPECT_TRUE(same(soft_from_double(4.0e18), bits(0x403C, 0xDE0B6B3A76400000)));
  // Denormal as a double, this value is 2^-1074 and well inside the normal range here: the
  // conversion must shift its single bit up to bit 63 and lower the exponent to 16383 - 1074 =
  // 0x3BCD.
  EXPECT_TRUE(same(soft_from_double(std::numeric_limits<double>::denorm_min()),
                   bits(0x3BCD, LEADING)));
  EXPECT_TRUE(same(soft_from_double(-std::numeric_limits<double>::infinity()), MINUS_INFINITY));
  double signalling = 0;
  // The fraction of a double moves up by 11 places, since 63 - 52 = 11, so payload 1 becomes
  // 0x800. Being made quiet adds bit 62, which gives the 0xC000000000000800 expected below.
  uint64_t pattern = 0x7FF0000000000001;  // a signalling NaN of payload 1
  std::memcpy(&signalling, &pattern, sizeof signalling);
  EXPECT_TRUE(same(soft_from_double(signalling), bits(0x7FFF, 0xC000000000000800)));
}

// The members from negative to sticky are the arguments of soft_from_scaled in its own order. With
// sticky set the input stands for slightly more than m, by less than one unit of m.
struct ScaledCase {
  const char* what;
  bool negative;
  Wide m;
  int exponent;
  bool sticky;
  SoftExtended expected;
};

TEST(SoftExtendedTable, ScaledValuesRoundOnceToEven) {
  const Wide two_to_64 = Wide{1} << 64;
  // Between 2^64 and 2^65 the representable values are 2 apart, so 2^64 + 1 is a tie and falls to
  // the even 2^64, while the same m with sticky is above the tie and goes to 2^64 + 2, written
  // LEADING + 1. The INT_MIN and INT_MAX rows require that an extreme exponent is taken as such
  // and does not wrap round to the other end.
  const ScaledCase cases[] = {
      {"2^64 + 1: a tie, to the even 2^64", false, two_to_64 + 1, 0, false, bits(0x403F, LEADING)},
      {"2^64 + 1 and more: above the tie", false, two_to_64 + 1, 0, true,
       bits(0x403F, LEADING + 1)},
      {"2^64 + 3: a tie, to the even 2^64 + 4", false, two_to_64 + 3, 0, false,
       bits(0x403F, LEADING + 2)},
      {"2^64 and more: below the tie", false, two_to_64, 0, true, bits(0x403F, LEADING)},
      {"-(2^64 + 2)", true, two_to_64 + 2, 0, false, bits(0xC03F, LEADING + 1)},
      {"2^128 - 1: up to 2^128", false, ~Wide{0}, 0, false, bits(0x407F, LEADING)},
      {"2^128 - 1, scaled to 2^-128 (0.5 - 2^-129 below 1)", false, ~Wide{0}, -256, false,
       bits(0x3F7F, LEADING)},
      {"3 * 2^-2", false, 3, -2, false, bits(0x3FFE, 0xC000000000000000)},
      {"0, negative", true, 0, 5, true, NEGATIVE_ZERO},
      {"1 * 2^-16445: the smallest denormal", false, 1, -16445, false, SMALLEST_DENORMAL},
      {"2^-16446: a tie, to 0", false, 1, -16446, false, POSITIVE_ZERO},
      {"2^-16446 and more: above the tie", false, 1, -16446, true, SMALLEST_DENORMAL},
      {"3 * 2^-16446: a tie, to 2 units", false, 3, -16446, false, bits(0x0000, 2)},
      {"(2^64 - 1) * 2^-16446: a tie, up to the smallest normal", false, ONES, -16446, false,
       SMALLEST_NORMAL},
      {"far below: 0", false, 1, INT_MIN, true, POSITIVE_ZERO},
      {"2^16383", false, 1, 16383, false, bits(0x7FFE, LEADING)},
      {"2^16384: infinity", false, 1, 16384, false, INFINITY_},
      {"(2^65 - 1) * 2^16319: rounds up to 2^16384, infinity", true, (Wide{1} << 65) - 1, 16319,
       false, MINUS_INFINITY},
      {"far above: infinity", false, 1, INT_MAX, false, INFINITY_},
  };
  for (const ScaledCase& c : cases) {
    SoftExtended got = soft_from_scaled(c.negative, c.m, c.exponent, c.sticky);
    EXPECT_TRUE(same(got, c.expected)) << c.what << ": " << hex(got);
  }
}

// ---- Against x87 (x86 only).

#if defined(__x86_64__) || defined(__i386__)
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "on x86 long double is the x87 format");

// The value, hidden from the compiler: no operation on it is folded at compile time (where the
// compiler's own arithmetic, not x87, would give the result).
long double to_long_double(SoftExtended x) {
  // long double is larger than its 10 meaningful bytes, so v is given a value first and the copies
  // then replace just those 10.
  long double v = 0;
  std::memcpy(&v, &x.significand, sizeof x.significand);
  // x86 stores the low bytes first: the significand fills bytes 0 to 7, and the sign and exponent
  // bytes 8 and 9. Loading such an 80-bit operand changes no bit and raises nothing on x87, so
  // signalling NaNs and refused encodings reach the operation as they were built.
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &x.sign_and_exponent, sizeof x.sign_and_exponent);
  asm volatile("" : "+m"(v));
  return v;
}

// Gives the words for compare_comparisons' failure text; the result of x87 and that of
// soft_compare go through the same names.
const char* order_name(SoftOrder order) {
  switch (order) {
    case SoftOrder::LESS:
      return "less";
    case SoftOrder::EQUAL:
      return "equal";
    case SoftOrder::GREATER:
      return "greater";
    case SoftOrder::UNORDERED:
      return "unordered";
  }
  return "?";
}

// The reverse of to_long_double. Copying just the 10 bytes that carry the value keeps the padding
// of long double, whose contents are unspecified, out of the bit comparison in same.
SoftExtended from_long_double(long double v) {
  SoftExtended x;
  std::memcpy(&x.significand, &v, sizeof x.significand);
  std::memcpy(&x.sign_and_exponent, reinterpret_cast<const char*>(&v) + 8,
              sizeof x.sign_and_exponent);
  return x;
}

// Each is one x87 instruction on its operands (or a call of llrint, ldexp), kept out of line.
#define X87_ORACLE __attribute__((noinline))
// The reference for one operation. Both operands pass through to_long_double, so the processor
// does the arithmetic at run time, and the result comes back as bits that same can compare with
// the software's.
X87_ORACLE SoftExtended x87(Operation operation, SoftExtended a, SoftExtended b) {
  long double x = to_long_double(a);
  long double y = to_long_double(b);
  switch (operation) {
    case Operation::ADD:
      return from_long_double(x + y);
    case Operation::SUB:
      return from_long_double(x - y);
    case Operation::MUL:
      return from_long_double(x * y);
    case Operation::DIV:
      return from_long_double(x / y);
  }
  return DEFAULT_NAN;
}

// The exception flags x87 raises for the operation (FE_INEXACT, FE_UNDERFLOW, ...): which kinds
// of result the operands reached. The memory clobbers keep the operation between the calls.
X87_ORACLE int x87_flags(Operation operation, SoftExtended a, SoftExtended b) {
  // The flags are cumulative: once raised, they stay until cleared. Without this an overflow in an
  // earlier pair would be counted again for this one.
  std::feclearexcept(FE_ALL_EXCEPT);
  long double x = to_long_double(a);
  long double y = to_long_double(b);
  asm volatile("" : "+m"(x), "+m"(y) : : "memory");
  long double r = 0;
  switch (operation) {
    case Operation::ADD:
      r = x + y;
      break;
    case Operation::SUB:
      r = x - y;
      break;
    case Operation::MUL:
      r = x * y;
      break;
    case Operation::DIV:
      r = x / y;
      break;
  }
  // Makes the result count as used. Without a use the operation could be dropped or moved past the
  // call that reads the flags, and the census would then count nothing.
  asm volatile("" : "+m"(r) : : "memory");
  return std::fetestexcept(FE_ALL_EXCEPT);
}

// Unordered is found by elimination: a NaN or a refused encoding makes all three comparisons
// false. That rests on the compiler honouring NaNs, so an option that assumes there are none would
// break this function.
X87_ORACLE SoftOrder x87_order(SoftExtended a, SoftExtended b) {
  long double x = to_long_double(a);
  long double y = to_long_double(b);
  if (x < y) return SoftOrder::LESS;
  if (x == y) return SoftOrder::EQUAL;
  if (x > y) return SoftOrder::GREATER;
  return SoftOrder::UNORDERED;
}

// <, <=, == as the program writes them, each a comparison of its own.
X87_ORACLE void x87_relations(SoftExtended a, SoftExtended b, bool& less, bool& less_equal,
                              bool& equal) {
  long double x = to_long_double(a);
  long double y = to_long_double(b);
  less = x < y;
  less_equal = x <= y;
  equal = x == y;
}

// llrint follows the current rounding mode, so the expectation of ties to even holds as long as
// nothing in the process changes the mode from its default, to nearest.
X87_ORACLE int64_t x87_to_int64(SoftExtended a) { return std::llrint(to_long_double(a)); }

X87_ORACLE SoftExtended x87_from_int64(int64_t v) {
  // The compiler must assume that v changed here, so a call with a known argument still converts
  // at run time. The conversions below use the same device.
  asm volatile("" : "+m"(v));
  return from_long_double(static_cast<long double>(v));
}

X87_ORACLE SoftExtended x87_from_uint64(uint64_t v) {
  asm volatile("" : "+m"(v));
  // Exact for every argument, as 64 bits fit the significand; that includes values from 2^63 up,
  // which a signed conversion would turn negative.
  return from_long_double(static_cast<long double>(v));
}

X87_ORACLE SoftExtended x87_from_int32(int32_t v) {
  asm volatile("" : "+m"(v));
  return from_long_double(static_cast<long double>(v));
}

// Widening loads a 64-bit operand: a denormal double becomes a normal value here and a signalling
// NaN is made quiet, so soft_from_double has to do both.
X87_ORACLE SoftExtended x87_from_double(double v) {
  asm volatile("" : "+m"(v));
  return from_long_double(static_cast<long double>(v));
}

// An exact value times a power of two (exact whenever the result is representable).
X87_ORACLE long double scaled(uint64_t m, int exponent) {
  long double v = static_cast<long double>(m);
  asm volatile("" : "+m"(v));
  // ldexp rounds when the scaled value has bits below 2^-16445. Its use as an oracle therefore
  // depends on callers choosing exponents at which this step is exact, which leaves their own
  // operation as the single rounding.
  return std::ldexp(v, exponent);
}

// Checks the tables themselves, not the software format: a failure here means that the expected
// bits of a row differ from what the processor gives.
TEST(SoftExtendedTable, WorkedResultsAreX87s) {
  for (const OperationCase& c : OPERATION_CASES) {
    SoftExtended want = x87(c.operation, c.a, c.b);
    EXPECT_TRUE(same(want, c.expected)) << c.what << ": x87 gives " << hex(want);
  }
  for (const CompareCase& c : COMPARE_CASES) EXPECT_EQ(x87_order(c.a, c.b), c.expected) << c.what;
}

// Counts the comparisons of one kind and shows the first few that differ.
class Tally {
 public:
  explicit Tally(std::string what) : what_(std::move(what)) {}
  // The destructor prints the totals and fails the test on a mismatch, so a copy would report the
  // same comparisons twice.
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;
  // The verdict falls when the object goes out of scope, so a Tally has to live inside the running
  // test, as it does as a local of the compare functions. The final expectation gives the full
  // number of mismatches, including those beyond the ones shown.
  ~Tally() {
    std::printf("[ soft-extended ] %-22s %10llu compared, %llu mismatched\n", what_.c_str(),
                static_cast<unsigned long long>(compared_),
                static_cast<unsigned long long>(mismatched_));
    EXPECT_EQ(mismatched_, 0u) << what_ << ": " << mismatched_ << " of " << compared_;
  }
  // describe is called only for a mismatch.
  template <typename Describe>
  void check(bool matched, const Describe& describe) {
    ++compared_;
    if (matched) return;
    // The count goes up after this test, so the mismatches numbered 0 to 5 are described and later
    // ones are just counted. Building the text lazily keeps the matching pairs, normally all of
    // them, free of string work.
    if (mismatched_ < SHOWN) ADD_FAILURE() << what_ << ": " << describe();
    ++mismatched_;
  }

 private:
  static constexpr uint64_t SHOWN = 6;
  std::string what_;
  uint64_t compared_ = 0;
  uint64_t mismatched_ = 0;
};

// Operands: the exponents the program reaches, the whole format, and the shapes of significand
// that make ties, carries and cancellations likely.
class Operands {
 public:
  // The seed fixes the whole sequence of cases, because the standard prescribes the output of
  // mt19937_64. The draws are also cut to range by hand below, not by the library's distributions,
  // whose results may differ between implementations.
  explicit Operands(uint64_t seed) : random_(seed) {}

  uint64_t next() { return random_(); }
  // n must not be 0. The remainder favours small results by a trace that does not matter for the
  // small n used here.
  uint64_t below(uint64_t n) { return next() % n; }
  bool coin() { return (next() & 1) != 0; }
  // Both ends are included, and high must not be below low. For between(1, 63) that is 1 +
  // below(63), or 1 to 63, which makes it usable directly as a shift count.
  int between(int low, int high) { return low + static_cast<int>(below(high - low + 1)); }
  uint16_t sign() { return coin() ? 0x8000 : 0; }

  // A significand with its leading bit.
  uint64_t significand() {
    // Six equally likely draws, of which two give plain random bits. Plain bits almost never make
    // a tie or a long carry, so the other four shapes are there to force them. Each branch leaves
    // bit 63 set, which callers rely on for a normal value.
    switch (below(6)) {
      case 0:  // 40 bits, as a stored real
        return LEADING | (next() & ~((uint64_t{1} << 24) - 1));
      case 1:
      case 2:
        return LEADING | next();
      case 3: {  // few bits after the leading one, ending anywhere: exact results and ties
        int length = static_cast<int>(below(64));
        // A length of 0 is taken apart because a shift by 64 is undefined. Otherwise the tail has
        // at most length bits and is moved to stand right below the leading bit: for length 2 the
        // shift by 61 puts it in bits 62 and 61 and leaves zeros under it.
        uint64_t tail = length == 0 ? 0 : next() >> (64 - length);
        return LEADING | (tail << (63 - length));
      }
      case 4:  // close above a power of two
        return LEADING + below(1024);
      default:  // close below the next power of two: carries
        return ONES - below(1024);
    }
  }

  // unbiased has to lie in -16382 to 16383, so that the biased field is 1 to 0x7FFE. Below that
  // the field would be 0 or negative, and 16384 would make an infinity or NaN encoding; nothing
  // here checks it, so callers keep their ranges inside or clamp.
  SoftExtended with_exponent(int unbiased) {
    uint16_t sign_bit = sign();  // drawn one after the other: the same cases with every compiler
    return bits(static_cast<uint16_t>(sign_bit | (unbiased + SOFT_EXTENDED_BIAS)), significand());
  }

  // A normal value with an exponent in -300 .. 300.
  SoftExtended program() { return with_exponent(between(-300, 300)); }

  // A denormal or zero, now and then a pseudo-denormal.
  SoftExtended denormal() {
    uint16_t sign_bit = sign();
    // A significand with bit 63 set under exponent 0 is the pseudo-denormal, drawn once in 32.
    if (below(32) == 0) return bits(sign_bit, significand());
    if (below(64) == 0) return bits(sign_bit, 0);
    uint64_t significand_bits = significand();
    // The shift by at least 1 clears bit 63 and by at most 63 keeps the old leading bit in the
    // word, so this gives a true denormal and not zero; zero has its own branch above. The varying
    // shift spreads the values over all magnitudes of the denormal range.
    return bits(sign_bit, significand_bits >> between(1, 63));
  }

  SoftExtended nan() {
    uint64_t payload = next() >> 1;
    // The shift by 2 drops the quiet bit, leaving the 62 bits below it. If they are all zero, bit
    // 0 is set: a signalling pattern with an empty payload would otherwise be LEADING alone, which
    // is infinity and not a NaN.
    if ((payload << 2) == 0) payload |= 1;
    return bits(static_cast<uint16_t>(sign() | 0x7FFF), LEADING | payload);
  }

  // Anything: raw bit patterns, every exponent, the edges of the range, NaNs and infinities.
  SoftExtended any() {
    switch (below(8)) {
      case 0: {
        // Drawn in a statement of its own, since the order in which two arguments of one call are
        // evaluated is not fixed and the cases would then depend on the compiler. About half of
        // these raw patterns lack the leading bit, which makes this the main source of refused
        // encodings.
        uint16_t sign_and_exponent = static_cast<uint16_t>(next());
        return bits(sign_and_exponent, next());
      }
      case 1:
        return denormal();
      case 2:
        // Biased exponents 1 to 80, the lowest normal ones; the next case takes 0x7FFE and the 80
        // below it. Operands within 80 places of an end let a 64-bit significand straddle it.
        return with_exponent(between(1, 80) - SOFT_EXTENDED_BIAS);
      case 3:
        return with_exponent(SOFT_EXTENDED_BIAS - between(0, 80));
      case 4:
        // One draw in 16 of this case is a NaN and one in 16 of the rest an infinity; what remains
        // falls through to an ordinary value of any exponent.
        if (below(16) == 0) return nan();
        if (below(16) == 0) return bits(static_cast<uint16_t>(sign() | 0x7FFF), LEADING);
        [[fallthrough]];
      default:
        return with_exponent(between(1, 0x7FFE) - SOFT_EXTENDED_BIAS);
    }
  }

 private:
  // Each draw advances this state, so adding, removing or reordering a draw anywhere changes all
  // the cases that follow for the same seed.
  std::mt19937_64 random_;
};

// Values at the edges of the format and of rounding, every class of encoding among them; each
// operation meets every pair of them.
const SoftExtended EDGES[] = {
    POSITIVE_ZERO, NEGATIVE_ZERO, ONE, MINUS_ONE, TWO, ONE_AND_A_HALF, ONE_PLUS_ULP,
    TWO_TO_MINUS_64, TWO_TO_MINUS_65, bits(0x3FFE, ONES), bits(0x3FFF, ONES),
    SMALLEST_DENORMAL, soft_neg(SMALLEST_DENORMAL), LARGEST_DENORMAL, soft_neg(LARGEST_DENORMAL),
    bits(0x0000, 3), SMALLEST_NORMAL, soft_neg(SMALLEST_NORMAL), bits(0x0001, LEADING + 1),
    LARGEST, soft_neg(LARGEST), bits(0x7FFE, LEADING), bits(0x7FBE, LEADING), INFINITY_,
    MINUS_INFINITY, DEFAULT_NAN, soft_neg(DEFAULT_NAN), QUIET_NAN_1, MINUS_QUIET_NAN_1,
    QUIET_NAN_2, SIGNALLING_NAN_5, soft_neg(SIGNALLING_NAN_5), MINUS_SIGNALLING_NAN_1,
    bits(0x7FFF, ONES), UNNORMAL, PSEUDO_ZERO, bits(0x8001, 1), PSEUDO_DENORMAL,
    bits(0x8000, ONES), PSEUDO_INFINITY, PSEUDO_NAN, bits(0x403E, LEADING), bits(0xC03E, LEADING),
    bits(0x407F, 0xC000000000000000), bits(0x3F7F, ONES), bits(0x5FFF, LEADING),
    bits(0x1F40, LEADING)};
// Follows the table's length, so an edge can be added without other changes. compare_operation and
// compare_comparisons meet all ordered pairs, so their fixed work grows with its square.
constexpr int EDGE_COUNT = sizeof EDGES / sizeof EDGES[0];

// Newton's iteration for the inverse, which exists only for an odd argument. An odd number squared
// is 1 modulo 8, so the number is its own inverse to 3 bits, and five steps take that to 6, 12,
// 24, 48 and 96 bits, past the 64 needed. The wrapping of unsigned products is the reduction
// modulo 2^64.
uint64_t inverse_modulo_2_to_64(uint64_t odd) {
  uint64_t x = odd;  // right to 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

// As above, but with one bit more than a uint64_t holds, hence the wide type and the mask. The
// products wrap modulo 2^128, which does no harm because 2^65 divides it. The argument must be
// odd, and the result may need all 65 bits.
Wide inverse_modulo_2_to_65(uint64_t odd) {
  const Wide mask = (Wide{1} << 65) - 1;
  Wide x = odd;
  for (int i = 0; i < 6; ++i) x = (x * (2 - Wide{odd} * x)) & mask;
  return x;
}

// a, b whose exact product lies at, just beside, or just beside a tie of, the rounding point.
void near_tie_product(Operands& operands, SoftExtended& a, SoftExtended& b) {
  // The low 64 bits of the product: the bits below the rounding point when the product has 128
  // bits, and one more kept bit above them when it has 127. (0 cannot be reached with odd
  // factors below 2^64.)
  static const uint64_t TARGETS[] = {LEADING,     LEADING - 1,        LEADING + 1,
                                     LEADING - 2, LEADING + 2,        1,
                                     2,           ONES,               LEADING >> 1,
                                     ONES - 1,    (LEADING >> 1) + 1, (LEADING >> 1) - 1};
  // Examples of what the targets mean: in a product of 128 bits the low half LEADING is exactly
  // half a unit, a tie, and LEADING - 1 and LEADING + 1 lie just beside it. In one of 127 bits the
  // rounding point is one place lower, so LEADING >> 1 is the tie there.
  uint64_t target = TARGETS[operands.below(sizeof TARGETS / sizeof TARGETS[0])];
  for (;;) {
    // The 1 makes x odd, without which it has no inverse, and LEADING makes it a valid
    // significand.
    uint64_t x = LEADING | operands.next() | 1;
    uint64_t y = target * inverse_modulo_2_to_64(x);  // x * y = target modulo 2^64
    // y comes out of the modular product and so has its leading bit about half of the time.
    // Setting the bit by force would change the low half of x * y, so another x is drawn instead.
    if ((y & LEADING) == 0) continue;
    // with_exponent supplies a random sign and exponent; the significand it draws is overwritten
    // just after. Exponents within 200 of 0 keep the product far from underflow and overflow, so
    // the rounding is at 64 bits.
    a = operands.with_exponent(operands.between(-200, 200));
    b = operands.with_exponent(operands.between(-200, 200));
    a.significand = x;
    b.significand = y;
    return;
  }
}

// a, b whose exact quotient lies within 1/b units of a tie (or of a representable value).
void near_tie_quotient(Operands& operands, SoftExtended& a, SoftExtended& b) {
  for (;;) {
    uint64_t y = LEADING | operands.next() | 1;
    // r is the remainder left after the constructed quotient digits: +1 puts the exact quotient a
    // trace above the chosen point, -1 a trace below. A division that drops its last remainder
    // would take both for the point itself.
    bool above = operands.coin();  // the remainder r = +1 or -1
    uint64_t x = 0;
    if (operands.coin()) {
      // x 2^65 = y q + r with q odd below 2^65: the quotient's guard bit is set and all below it
      // is r / y, a hair above or below the tie. q = -r / y modulo 2^65.
      const Wide mask = (Wide{1} << 65) - 1;
      Wide inverse = inverse_modulo_2_to_65(y);
      // For r = +1, y q must be -1 modulo 2^65, so q is the negated inverse; for r = -1 it is the
      // inverse. In both cases y q + r is a multiple of 2^65 and dividing by it leaves no
      // fraction. q is odd as the inverse of an odd number, and that low bit is the guard bit.
      Wide q = above ? (0 - inverse) & mask : inverse;
      // (y q + r) / 2 = y (q >> 1) + (y + r) / 2, a multiple of 2^64.
      Wide product = Wide{y} * static_cast<uint64_t>(q >> 1);
      // y is odd, so (y + 1) / 2 is y / 2 + 1 in integers and (y - 1) / 2 is y / 2. This is the
      // share of q's low bit, lost in the shift, together with r.
      Wide half = product + (above ? y / 2 + 1 : y / 2);
      if (half < product) continue;  // beyond 128 bits
      x = static_cast<uint64_t>(half >> 64);
    } else {
      // x 2^64 = y q + r: the quotient a hair above or below the representable q 2^-64.
      uint64_t inverse = inverse_modulo_2_to_64(y);
      // The same choice of sign as in the other branch, modulo 2^64: now q is the 64 bits kept,
      // and the remainder lies right below a representable value instead of below a tie.
      uint64_t q = above ? 0 - inverse : inverse;
      Wide product = Wide{y} * q;
      x = static_cast<uint64_t>((above ? product + 1 : product - 1) >> 64);
    }
    // x must be a valid significand. As y is below 2^64, a leading bit in x also puts the quotient
    // above 1/2, so the constructed q fills its full width and its low bit stands where the
    // construction wants it.
    if ((x & LEADING) == 0) continue;
    a = operands.with_exponent(operands.between(-200, 200));
    b = operands.with_exponent(operands.between(-200, 200));
    a.significand = x;
    b.significand = y;
    return;
  }
}

// A significand near 1 in its last places: exactly 1, a hair above (up to 1.5), just below 2.
uint64_t near_one(Operands& operands) {
  // As a factor or divisor such a significand moves a value by an amount far below its last bits,
  // which is enough to tip a tie one way or the other.
  switch (operands.below(4)) {
    case 0:
      return LEADING;
    case 1:
      return LEADING + (uint64_t{1} << operands.below(63));
    case 2:
      return LEADING + operands.below(16);
    default:
      return ONES - operands.below(16);
  }
}

// a * b or a / b a denormal on a tie (or at most two places beside it) of the denormal place,
// decided by what the factor near 1 puts far below: a few-bit significand x and one near 1
// (exponents chosen so that x's last bit lands on 2^-16446, half the denormal unit).
//
// For a product also: x y = 2^64 +- 1 modulo 2^65, placed with bit 64 on 2^-16446: a tie broken
// only by the last bit of the product, which the shift to the denormal place moves out of the
// 128 bits and into sticky.
void denormal_tie(Operation operation, Operands& operands, SoftExtended& a, SoftExtended& b) {
  // A third of the products take the construction with a full 128-bit product. Quotients skip it,
  // as it works on the product's last bit.
  if (operation == Operation::MUL && operands.below(3) == 0) {
    const Wide mask = (Wide{1} << 65) - 1;
    // Bit 64 is to land on half the denormal unit. 2^64 + 1 sets it and one bit at the far end,
    // just above a tie; 2^64 - 1 leaves it clear with ones all the way below, just under a tie.
    Wide target = operands.coin() ? (Wide{1} << 64) + 1 : (Wide{1} << 64) - 1;
    for (;;) {
      uint64_t x = LEADING | operands.next() | 1;
      // Multiplying the target by x's inverse makes x * y equal to it modulo 2^65. y is spread
      // over 65 bits, and the test below keeps about a quarter of the candidates, those with the
      // top bit at bit 63.
      Wide y = (target * inverse_modulo_2_to_65(x)) & mask;
      if ((y >> 63) != 1) continue;  // not a significand: 2^63 <= y < 2^64
      int ea = operands.between(-15000, -1500);
      a = operands.with_exponent(ea);
      // With ea + eb = -16384 the product's bit 0 is worth 2^(-16384 - 126) = 2^-16510, so bit 64
      // is worth 2^-16446. The range of ea keeps eb between -14884 and -1384, a normal exponent.
      b = operands.with_exponent(-16384 - ea);  // x y 2^(ea + eb - 126), bit 64 at 2^-16446
      a.significand = x;
      b.significand = static_cast<uint64_t>(y);
      return;
    }
  }
  int length = static_cast<int>(operands.below(64));
  uint64_t tail = length == 0 ? 0 : operands.next() >> (64 - length);
  // A short significand as in Operands::significand. Its trailing zeros are what lets its last set
  // bit be placed by choosing the exponent alone.
  uint64_t x = LEADING | (tail << (63 - length));
  uint64_t y = near_one(operands);
  // a = x 2^(ea - 63), b = y 2^(eb - 63); for y = 2^63 the result is x 2^(ea +- eb - 63).
  int place = -16383 - std::countr_zero(x) + operands.between(-2, 2);
  // In this range eb stays normal for both operations: place runs from -16448 to -16381, so eb
  // lies between -14948 and -1381 for a product and between 1381 and 14948 for a quotient. For x =
  // 2^63 and no offset, place is -16446 and the result 2^-16446, exactly half the smallest
  // denormal.
  int ea = operands.between(-15000, -1500);
  int eb = operation == Operation::MUL ? place - ea : ea - place;
  a = operands.with_exponent(ea);
  b = operands.with_exponent(eb);
  a.significand = x;
  b.significand = y;
  // Products alone are swapped: the order of a quotient's operands decides its exponent, and
  // exchanging them would move the result out of the denormal range.
  if (operation == Operation::MUL && operands.coin()) std::swap(a, b);
}

// One pair for an operation, of a kind chosen at random.
void pair_for(Operation operation, Operands& operands, SoftExtended& a, SoftExtended& b) {
  bool additive = operation == Operation::ADD || operation == Operation::SUB;
  // Nine kinds with equal weight; several mean something different for sums than for products and
  // quotients, since the hard cases differ. The default is the one value without a label, 7.
  switch (operands.below(9)) {
    case 0:
      a = operands.program();
      b = operands.program();
      return;
    case 8:
      if (additive) {  // the smaller just below the rounding point: ties decided by its far bits
        a = operands.program();
        int exponent = (a.sign_and_exponent & 0x7FFF) - SOFT_EXTENDED_BIAS;
        // With exponents 64 apart and a significand of exactly 1, b is half a unit in a's last
        // place. The spread of 60 to 70 covers bits still kept, the guard position and values that
        // act as sticky alone.
        b = operands.with_exponent(exponent - operands.between(60, 70));
        b.significand = near_one(operands);
        if (operands.coin()) std::swap(a, b);
      } else {
        denormal_tie(operation, operands, a, b);
      }
      return;
    case 1:
      a = operands.any();
      b = operands.any();
      return;
    case 2:
      if (additive) {  // exponents close: alignment, guard and sticky bits, cancellation
        a = operands.program();
        int exponent = (a.sign_and_exponent & 0x7FFF) - SOFT_EXTENDED_BIAS;
        // The shift to align two 64-bit significands matters up to about 64 places, so 70 on
        // either side covers full overlap, partial overlap and none.
        b = operands.with_exponent(exponent + operands.between(-70, 70));
      } else {
        if (operation == Operation::MUL)
          near_tie_product(operands, a, b);
        else
          near_tie_quotient(operands, a, b);
      }
      return;
    case 3:
      if (additive) {  // nearly equal, opposite signs: massive cancellation
        a = operands.program();
        b = a;
        b.sign_and_exponent ^= 0x8000;
        // For an addition b keeps the flipped sign; for a subtraction this second flip restores
        // it. Either way the magnitudes are subtracted.
        if (operation == Operation::SUB) b.sign_and_exponent ^= 0x8000;
        // The random bits are shifted down by 1 to 63 places, so at least that many top bits of a
        // and b agree and cancel, and the result has to be shifted up by a varying amount. LEADING
        // is restored in any case, keeping b normal.
        b.significand = LEADING | (a.significand ^ (operands.next() >> operands.between(1, 63)));
        // An exponent one apart still cancels but brings in a guard bit from the alignment. The
        // step cannot reach the sign, because program() stays within 300 of the bias.
        if (operands.coin()) b.sign_and_exponent += operands.coin() ? 1 : -1;
      } else {  // results at the edges of underflow and overflow
        // Aims at the exponent of the result first and derives eb from it. The low range runs from
        // 70 places below the smallest normal, where all is rounded away, to 2 above it; the high
        // range straddles 16383, the largest exponent.
        int result = operands.coin() ? operands.between(-16382 - 70, -16382 + 2)
                                     : operands.between(16380, 16385);
        int ea = operands.between(-16000, 16000);
        int eb = operation == Operation::MUL ? result - ea : ea - result;
        // Without the clamp eb could leave the normal range and with_exponent would build another
        // encoding or disturb the sign. A clamped pair misses the aimed exponent but stays a valid
        // one.
        if (eb < -16382 || eb > 16383) eb = eb < 0 ? -16382 : 16383;
        a = operands.with_exponent(ea);
        b = operands.with_exponent(eb);
      }
      return;
    case 4:  // denormals and the smallest normals against each other and against others
      a = operands.coin() ? operands.denormal()
                          : operands.with_exponent(operands.between(-16382, -16300));
      if (operands.coin())
        b = operands.denormal();
      else if (additive)
        b = operands.with_exponent(operands.between(-16382, -16300));
      else
        b = operands.program();
      if (operands.coin()) std::swap(a, b);
      return;
    case 5:
      if (additive) {  // near the largest: carries into infinity
        // Two exponents in the top 84, often equal or next to each other, so that a carry out of
        // the largest binade is met.
        a = operands.with_exponent(operands.between(16300, 16383));
        b = operands.with_exponent(operands.between(16300, 16383));
      } else {
        a = operands.any();
        b = operands.program();
        if (operands.coin()) std::swap(a, b);
      }
      return;
    case 6:  // an edge value against anything
      a = EDGES[operands.below(EDGE_COUNT)];
      b = operands.coin() ? operands.any() : operands.program();
      if (operands.coin()) std::swap(a, b);
      return;
    default:
      a = EDGES[operands.below(EDGE_COUNT)];
      b = EDGES[operands.below(EDGE_COUNT)];
      return;
  }
}

// What the compared results were: the kinds of result and the x87 flags raised. Each kind the
// operation can give must have been met, or the operands have lost their reach.
struct Census {
  // Counts over one operation's run. The flags are cumulative per pair, so a single pair may add
  // to several, for instance rounded and overflowed together.
  uint64_t rounded = 0, underflowed = 0, overflowed = 0, invalid = 0, divided_by_zero = 0;
  uint64_t zeros = 0, denormals = 0;

  // Takes x87's result and flags, not the software's, so the census describes the operands and
  // stays meaningful when the software is wrong.
  void count(SoftExtended result, int flags) {
    rounded += (flags & FE_INEXACT) != 0;
    underflowed += (flags & FE_UNDERFLOW) != 0;
    overflowed += (flags & FE_OVERFLOW) != 0;
    invalid += (flags & FE_INVALID) != 0;
    divided_by_zero += (flags & FE_DIVBYZERO) != 0;
    // An exponent field of 0 leaves zero and the denormals, told apart by the significand. Results
    // are canonical, so no pseudo-denormal is counted as one.
    bool tiny = (result.sign_and_exponent & 0x7FFF) == 0;
    zeros += tiny && result.significand == 0;
    denormals += tiny && result.significand != 0;
  }

  void report(Operation operation) const {
    const char* name = OPERATION_NAMES[static_cast<int>(operation)];
    std::printf("[ soft-extended ] %-22s rounded %llu, underflowed %llu, overflowed %llu, "
                "invalid %llu, by zero %llu; results zero %llu, denormal %llu\n",
                name, static_cast<unsigned long long>(rounded),
                static_cast<unsigned long long>(underflowed),
                static_cast<unsigned long long>(overflowed),
                static_cast<unsigned long long>(invalid),
                static_cast<unsigned long long>(divided_by_zero),
                static_cast<unsigned long long>(zeros), static_cast<unsigned long long>(denormals));
    // A change to Operands or pair_for that stops reaching one of these kinds fails here, even
    // though every remaining pair matches.
    EXPECT_GT(rounded, 0u) << name;
    EXPECT_GT(overflowed, 0u) << name;
    EXPECT_GT(invalid, 0u) << name;
    EXPECT_GT(zeros, 0u) << name;
    EXPECT_GT(denormals, 0u) << name;
    // Sums and differences of denormals are exact: only products and quotients underflow.
    if (operation == Operation::MUL || operation == Operation::DIV) {
      EXPECT_GT(underflowed, 0u) << name;
    }
    // The other three operations have no division by zero, so the demand would fail for them
    // however good the operands are.
    if (operation == Operation::DIV) {
      EXPECT_GT(divided_by_zero, 0u) << name;
    }
  }
};

void compare_operation(Operation operation, uint64_t pairs, uint64_t seed) {
  Tally tally(OPERATION_NAMES[static_cast<int>(operation)]);
  Census census;
  // Runs a pair through the software and through x87 and asks for identical bits. x87_flags
  // repeats the operation, since the flags have to be cleared and read around it.
  auto check = [&](SoftExtended a, SoftExtended b) {
    SoftExtended got = soft(operation, a, b);
    SoftExtended want = x87(operation, a, b);
    census.count(want, x87_flags(operation, a, b));
    tally.check(same(got, want), [&] {
      return hex(a) + " " + OPERATION_SIGNS[static_cast<int>(operation)] + " " + hex(b) +
             ": soft " + hex(got) + ", x87 " + hex(want);
    });
  };
  // The edge pairs come first and do not depend on the seed or the number of pairs, so they are
  // compared even in a run with a count of 0.
  for (SoftExtended a : EDGES)
    for (SoftExtended b : EDGES) check(a, b);
  Operands operands(seed);
  for (uint64_t i = 0; i < pairs; ++i) {
    SoftExtended a, b;
    pair_for(operation, operands, a, b);
    check(a, b);
  }
  census.report(operation);
}

void compare_comparisons(uint64_t pairs, uint64_t seed) {
  Tally tally("compare");
  auto check = [&](SoftExtended a, SoftExtended b) {
    SoftOrder got = soft_compare(a, b);
    SoftOrder want = x87_order(a, b);
    bool less = false, less_equal = false, equal = false;
    x87_relations(a, b, less, less_equal, equal);
    // soft_compare is held to the derived order, and the three relations to x87's own answers for
    // <, <= and ==. A fault in one of the small wrappers therefore shows even when the order is
    // right.
    bool matched = got == want && soft_less(a, b) == less &&
                   soft_less_equal(a, b) == less_equal && soft_equal(a, b) == equal;
    tally.check(matched, [&] {
      return hex(a) + " ? " + hex(b) + ": soft " + order_name(got) + ", x87 " + order_name(want);
    });
  };
  for (SoftExtended a : EDGES)
    for (SoftExtended b : EDGES) check(a, b);
  Operands operands(seed);
  for (uint64_t i = 0; i < pairs; ++i) {
    SoftExtended a = operands.below(2) == 0 ? operands.program() : operands.any();
    SoftExtended b;
    switch (operands.below(5)) {
      // Two independent random values are practically never equal, so equality has to be built.
      // When a is a NaN or a refused encoding the copy must still compare unordered, and two zeros
      // of different sign equal.
      case 0:  // the same value, perhaps with the other sign
        b = a;
        if (operands.coin()) b.sign_and_exponent ^= 0x8000;
        break;
      case 1:  // a neighbour
        b = a;
        // May run over an end of the significand: ONES + 1 wraps to 0 and LEADING - 1 loses the
        // leading bit. With a non-zero exponent both are refused encodings, which x87 orders as
        // unordered, so they are valid cases.
        b.significand += operands.coin() ? 1 : -1;
        break;
      case 2:
        b = EDGES[operands.below(EDGE_COUNT)];
        break;
      case 3:
        b = operands.denormal();
        break;
      default:
        b = operands.below(2) == 0 ? operands.program() : operands.any();
    }
    if (operands.coin()) std::swap(a, b);
    check(a, b);
  }
}

void compare_to_integer(uint64_t count, uint64_t seed) {
  Tally tally("to_int64");
  auto check = [&](SoftExtended a) {
    int64_t got = soft_to_int64(a);
    int64_t want = x87_to_int64(a);
    tally.check(got == want, [&] {
      return hex(a) + ": soft " + std::to_string(got) + ", x87 " + std::to_string(want);
    });
  };
  for (SoftExtended a : EDGES) check(a);
  Operands operands(seed);
  for (uint64_t i = 0; i < count; ++i) {
    switch (operands.below(4)) {
      case 0:
        check(operands.any());
        break;
      case 1:
        check(operands.program());
        break;
      default:  // around the integers and halves of every size, up to beyond 2^63
        // Exponents from -3 to 66 run from 1/8 to past 2^63. At 62 the last bit is worth 1/2, so
        // exact halves are frequent there, and from 63 on -2^63 alone still fits.
        check(operands.with_exponent(operands.between(-3, 66)));
    }
  }
}

void compare_from_integers(uint64_t count, uint64_t seed) {
  Tally tally("from integers");
  auto check = [&](const char* kind, SoftExtended got, SoftExtended want, uint64_t v) {
    tally.check(same(got, want), [&] {
      return std::string(kind) + " " + std::to_string(v) + ": soft " + hex(got) + ", x87 " +
             hex(want);
    });
  };
  // One 64-bit pattern feeds all three conversions; int32 takes its low 32 bits. The failure text
  // prints the pattern as unsigned, so a negative input appears as its two's complement.
  auto all = [&](uint64_t v) {
    check("int64", soft_from_int64(static_cast<int64_t>(v)),
          x87_from_int64(static_cast<int64_t>(v)), v);
    check("uint64", soft_from_uint64(v), x87_from_uint64(v), v);
    check("int32", soft_from_int32(static_cast<int32_t>(v)),
          x87_from_int32(static_cast<int32_t>(v)), v);
  };
  // The patterns are picked for what they become after the casts: LEADING is INT64_MIN,
  // 0xFFFFFFFF80000000 is INT32_MIN widened to 64 bits, and ONES is -1 as a signed value and the
  // maximum as an unsigned one.
  for (uint64_t v : {uint64_t{0}, uint64_t{1}, ONES, LEADING, LEADING - 1, LEADING + 1,
                     uint64_t{0x80000000}, uint64_t{0x7FFFFFFF}, uint64_t{0xFFFFFFFF80000000}})
    all(v);
  Operands operands(seed);
  // The shift by 0 to 63 gives integers of all lengths. Unshifted draws would nearly all have
  // their top bit within a few places of bit 63 and leave the long normalizing shifts untried.
  for (uint64_t i = 0; i < count; ++i) all(operands.next() >> operands.below(64));
}

void compare_from_doubles(uint64_t count, uint64_t seed) {
  Tally tally("from double");
  auto check = [&](uint64_t pattern) {
    double v = 0;
    std::memcpy(&v, &pattern, sizeof v);
    SoftExtended got = soft_from_double(v);
    SoftExtended want = x87_from_double(v);
    tally.check(same(got, want), [&] {
      char text[24];
      std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(pattern));
      return std::string("double ") + text + ": soft " + hex(got) + ", x87 " + hex(want);
    });
  };
  // Edges of the double format as bit patterns: both zeros, the smallest and largest denormal, the
  // smallest normal, the largest finite value, infinity, a signalling NaN, a quiet one, and a
  // negative NaN with all bits set.
  for (uint64_t pattern : {uint64_t{0}, LEADING, uint64_t{1}, uint64_t{0x000FFFFFFFFFFFFF},
                           uint64_t{0x0010000000000000}, uint64_t{0x7FEFFFFFFFFFFFFF},
                           uint64_t{0x7FF0000000000000}, uint64_t{0x7FF0000000000001},
                           uint64_t{0x7FF8000000000000}, uint64_t{0xFFFFFFFFFFFFFFFF}})
    check(pattern);
  Operands operands(seed);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t pattern = operands.next();
    const uint64_t exponent_bits = uint64_t{0x7FF} << 52;
    if (operands.coin()) pattern &= ~exponent_bits;  // a denormal or zero
    // Comes after the clearing and overrides it, so about half the patterns are NaNs, a quarter
    // denormals and a quarter unchanged. An infinity would need all 52 fraction bits to be zero,
    // so in practice it comes from the fixed list.
    if (operands.coin()) pattern |= exponent_bits;   // an infinity or NaN
    check(pattern);
  }
}

// soft_from_scaled against x87 computing the same exact value with one rounding: a product of
// two 64-bit integers, a quotient (the sticky flag its remainder), or a sum of the two halves of
// a 128-bit integer. The exponents reach the denormal range and overflow.
void compare_scaled(uint64_t count, uint64_t seed) {
  Tally tally("from scaled");
  Operands operands(seed);
  auto short_integer = [&](int most) -> uint64_t {  // 1 to most significant bits, top one set
    // A length of at least 1 keeps the shift below 64, and setting the top bit makes the length
    // exact and the result non-zero, so it can also serve as a divisor.
    int length = operands.between(1, most);
    uint64_t v = operands.next() >> (64 - length);
    return v | (uint64_t{1} << (length - 1));
  };
  auto exponent = [&]() {
    switch (operands.below(4)) {
      case 0:
        // The lower end lies 140 places below the denormal unit, so that even an m of 128 bits can
        // vanish altogether; the next case reaches as far below the overflow threshold for the
        // same reason.
        return operands.between(-16445 - 140, -16382 + 10);
      case 1:
        return operands.between(16383 - 140, 16384 + 2);
      case 2:
        return operands.between(-300, 300);
      default:
        return operands.between(-16400, 16300);
    }
  };
  for (uint64_t i = 0; i < count; ++i) {
    bool negative = operands.coin();
    Wide m = 0;
    int e = 0;
    bool sticky = false;
    long double want = 0;
    switch (operands.below(3)) {
      case 0: {  // m = x * y exactly; x87 multiplies x 2^ex by y 2^ey
        uint64_t x = short_integer(64);
        uint64_t y = short_integer(64);
        e = exponent();
        if (operands.below(3) == 0) {  // a denormal tie decided far below, as in denormal_tie
          y = near_one(operands);
          // y is close to 2^63, so the last set bit of x * y * 2^e sits near countr_zero(x) + 63 +
          // e. This e puts it on 2^-16446, half the denormal unit, give or take two places.
          e = -16446 - 63 - std::countr_zero(x) + operands.between(-2, 2);
        }
        m = Wide{x} * y;
        // The exponent is shared between the factors so that both are normal and exact; scaling
        // one of them by all of e could round it in the denormal range, and the product would then
        // be rounded a second time. Taking ey as the difference keeps the sum right when e is odd.
        int ex = e / 2;
        int ey = e - ex;
        long double a = scaled(x, ex);
        long double b = scaled(y, ey);
        want = a * b;
        break;
      }
      case 1: {  // m = floor(x 2^64 / y) with at least 65 bits, sticky its remainder
        uint64_t x = LEADING | operands.next();
        // y is below 2^63 and x at least 2^63, so the quotient x 2^64 / y exceeds 2^64.
        // soft_from_scaled promises correct rounding with sticky just for such an m.
        uint64_t y = operands.coin() ? short_integer(63) : (operands.next() >> 1) | 1;
        Wide dividend = Wide{x} << 64;
        m = dividend / y;
        sticky = dividend % y != 0;
        e = exponent();
        // m with its remainder is x / y * 2^64, so the expected value is x / y * 2^(e + 64), and
        // ex - ey must equal e + 64. For e = 0 that is ex = 32 and ey = -32.
        int ex = (e + 64) / 2;
        int ey = ex - (e + 64);
        want = scaled(x, ex) / scaled(y, ey);
        break;
      }
      default: {  // m of 128 bits, perhaps cut to fewer with a sticky flag; x87 adds its halves
        uint64_t high = LEADING | operands.next();
        uint64_t low = operands.next() >> operands.below(64);
        Wide full = (Wide{high} << 64) | low;
        // e is at least -16445, so the low half is a whole number of denormal units and both
        // halves are exact; the addition below is then the one rounding. The upper limit keeps the
        // sum below overflow.
        e = operands.coin() ? operands.between(-16445, -16300)
                            : operands.between(-400, 16383 - 128);
        want = scaled(high, e + 64) + scaled(low, e);
        // At most 63 of the 128 bits are cut, so m keeps at least 65 and sticky stays within its
        // contract.
        int cut = operands.between(0, 63);
        m = full >> cut;
        sticky = (full & ((Wide{1} << cut) - 1)) != 0;
        // The dropped places go into the exponent, so m * 2^e still describes the same number. It
        // must follow the computation of want, which uses the exponent of the uncut integer.
        e += cut;
      }
    }
    // Rounding to nearest is symmetric about zero, so negating the rounded value equals rounding
    // the negated one. A result that underflowed to zero gets its sign here too.
    if (negative) want = -want;
    SoftExtended got = soft_from_scaled(negative, m, e, sticky);
    SoftExtended expected = from_long_double(want);
    tally.check(same(got, expected), [&] {
      char text[80];
      std::snprintf(text, sizeof text, "%c(%016llX%016llX%s) * 2^%d", negative ? '-' : '+',
                    static_cast<unsigned long long>(m >> 64), static_cast<unsigned long long>(m),
                    sticky ? "+" : "", e);
      return std::string(text) + ": soft " + hex(got) + ", x87 " + hex(expected);
    });
  }
}

void compare_everything(uint64_t pairs, uint64_t seed) {
  for (int operation = 0; operation < 4; ++operation)
    compare_operation(static_cast<Operation>(operation), pairs, seed + operation);
  compare_comparisons(pairs, seed + 10);
  compare_to_integer(pairs, seed + 11);
  compare_from_integers(pairs, seed + 12);
  compare_from_doubles(pairs, seed + 13);
  compare_scaled(pairs, seed + 14);
}

uint64_t pairs_from_environment() {
  const char* text = std::getenv("SPLINE_SOFT_EXTENDED_PAIRS");
  // An empty variable counts as unset and gives the default.
  if (text == nullptr || *text == '\0') return 100000;
  char* end = nullptr;
  unsigned long long count = std::strtoull(text, &end, 10);
  // strtoull stops at the first character it cannot use, so 100x would otherwise run as 100. A bad
  // value fails the test, and the 0 returned then skips the random cases instead of running some
  // guessed number.
  if (*end != '\0') {
    ADD_FAILURE() << "SPLINE_SOFT_EXTENDED_PAIRS is not a count: " << text;
    return 0;
  }
  return count;
}

// The constructions of the near ties do what they say (else they would quietly test less).
TEST(SoftExtendedDifferential, NearTiesAreWhereTheyAreMeant) {
  Operands operands(77);
  for (int i = 0; i < 1000; ++i) {
    uint64_t odd = operands.next() | 1;
    EXPECT_EQ(odd * inverse_modulo_2_to_64(odd), 1u);
    // The product wraps modulo 2^128 and is then cut to 65 bits, which leaves the value modulo
    // 2^65 intact.
    EXPECT_TRUE(((Wide{odd} * inverse_modulo_2_to_65(odd)) & ((Wide{1} << 65) - 1)) == 1);
    SoftExtended a, b;
    near_tie_quotient(operands, a, b);
    // x / y within 2^-63 relative of a 65-bit quotient: the x87 quotient, times y, gives back
    // x within a unit or two in its last place.
    SoftExtended back = x87(Operation::MUL, x87(Operation::DIV, a, b), b);
    // The subtraction wraps as unsigned and the cast restores the sign, so a back one unit below a
    // gives -1.
    int64_t gap = static_cast<int64_t>(back.significand - a.significand);
    EXPECT_TRUE(gap >= -2 && gap <= 2) << hex(a) << " / " << hex(b);
    // denormal_tie is built for these two operations; sums have no such cases, as those of
    // denormals are exact.
    for (Operation operation : {Operation::MUL, Operation::DIV}) {
      denormal_tie(operation, operands, a, b);
      SoftExtended result = x87(operation, a, b);
      // Denormal, or for the placements two places up, in the first normal binades.
      EXPECT_LE(result.sign_and_exponent & 0x7FFF, 3) << hex(a) << ", " << hex(b);
    }
  }
}

// A fixed seed makes a failing pair come back in the next run. The tests of this suite use
// different seeds, so each meets its own cases.
TEST(SoftExtendedDifferential, AddMatchesX87) { compare_operation(Operation::ADD, 100000, 1); }

TEST(SoftExtendedDifferential, SubMatchesX87) { compare_operation(Operation::SUB, 100000, 2); }

TEST(SoftExtendedDifferential, MulMatchesX87) { compare_operation(Operation::MUL, 100000, 3); }

TEST(SoftExtendedDifferential, DivMatchesX87) { compare_operation(Operation::DIV, 100000, 4); }

TEST(SoftExtendedDifferential, ComparisonsMatchX87) { compare_comparisons(100000, 5); }

TEST(SoftExtendedDifferential, ConversionsMatchX87) {
  compare_to_integer(100000, 6);
  compare_from_integers(100000, 7);
  compare_from_doubles(100000, 8);
  compare_scaled(100000, 9);
}

// Starts its seeds at 1000, away from those of the suite above, so that even with the default
// count it adds new pairs. Its own suite name lets a long run be selected by filter without the
// others.
TEST(SoftExtendedMany, EverythingMatchesX87) {
  uint64_t pairs = pairs_from_environment();
  // Printed so that the log shows how much was compared, which the environment may have changed.
  std::printf("[ soft-extended ] %llu pairs of each kind (SPLINE_SOFT_EXTENDED_PAIRS)\n",
              static_cast<unsigned long long>(pairs));
  compare_everything(pairs, 1000);
}

#else

// Keeps the suite name in existence where there is no x87, so a filter naming it finds a test
// reported as skipped with its reason, not an empty selection.
TEST(SoftExtendedDifferential, NeedsX87) { GTEST_SKIP() << "x87 is the oracle; none here"; }

TEST(SoftExtendedMany, NeedsX87) { GTEST_SKIP() << "x87 is the oracle; none here"; }

#endif

}  // namespace
