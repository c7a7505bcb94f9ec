#include "platform/raster.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "platform/wide_integer.h"

const Rgb STANDARD_PALETTE[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

namespace {
// Beyond this, products of coordinate differences could leave the range of long long.
constexpr long long EXACT_LIMIT = 1LL << 29;
// A line with a farther end is cut to this box around the canvas before it is drawn.
constexpr long long NEAR_MARGIN = 64;
// Coordinates are held to this bound (about 4.6e18), far beyond any screen.
constexpr long long COORDINATE_BOUND = 1LL << 62;

// floor(a / b) for b > 0.
long long floor_div(long long a, long long b) {
  // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): b is twice a line's major difference, not 0
  long long q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The nearest integer to a / b (b != 0), halves upwards: floor(a/b + 1/2). Because it commutes
// with adding an integer, a line has the same pixels whichever end it is drawn from.
long long nearest_quotient(long long a, long long b) {
  if (b < 0) {
    a = -a;
    b = -b;
  }
  return floor_div(2 * a + b, 2 * b);
}

void put(Canvas canvas, long long x, long long y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  // cppcheck-suppress unreadVariable ; canvas.pixels points to the caller's picture
  canvas.pixels[y * canvas.width + x] = colour;
}

bool pattern_bit(uint16_t pattern, long long index) {
  return (pattern >> (15 - static_cast<int>(index % 16))) & 1;
}

// A one-pixel line whose coordinates all lie within EXACT_LIMIT. The pattern phase counts
// pixels along the major axis from phase_origin (the start of the line as it was asked for).
void exact_line(Canvas canvas, long long x1, long long y1, long long x2, long long y2,
                uint8_t colour, uint16_t pattern, long long phase_origin_x,
                long long phase_origin_y) {
  long long dx = x2 - x1;
  long long dy = y2 - y1;
  if (dx == 0 && dy == 0) {
    if (pattern_bit(pattern, 0)) put(canvas, x1, y1, colour);
    return;
  }
  if (std::llabs(dx) >= std::llabs(dy)) {
    long long from = x1 < x2 ? x1 : x2;
    long long to = x1 < x2 ? x2 : x1;
    if (from < 0) from = 0;
    if (to > canvas.width - 1) to = canvas.width - 1;
    for (long long x = from; x <= to; ++x) {
      long long y = y1 + nearest_quotient((x - x1) * dy, dx);
      if (pattern_bit(pattern, std::llabs(x - phase_origin_x))) put(canvas, x, y, colour);
    }
  } else {
    long long from = y1 < y2 ? y1 : y2;
    long long to = y1 < y2 ? y2 : y1;
    if (from < 0) from = 0;
    if (to > canvas.height - 1) to = canvas.height - 1;
    for (long long y = from; y <= to; ++y) {
      long long x = x1 + nearest_quotient((y - y1) * dx, dy);
      if (pattern_bit(pattern, std::llabs(y - phase_origin_y))) put(canvas, x, y, colour);
    }
  }
}

using Wide = Signed128;

// t = numerator / denominator, denominator > 0.
struct Fraction {
  Wide numerator;
  Wide denominator;
};

bool less(Fraction a, Fraction b) { return a.numerator * b.denominator < b.numerator * a.denominator; }

// The nearest integer to a / b (b > 0), halves upwards, in 128 bits.
long long nearest_wide(Wide a, Wide b) {
  Wide twice = 2 * a + b;  // floor((2a + b) / 2b)
  Wide q = twice / (2 * b);
  if (twice % (2 * b) != 0 && twice < 0) --q;
  return static_cast<long long>(q);
}

// Cuts the line to the box (Liang and Barsky's parametric clip), exactly: the parameters are
// fractions of 128-bit integers and the new ends the nearest integers to the exact points, so
// the result is the same on every processor and from either end. False when it misses the box.
bool cut_to_box(long long& x1, long long& y1, long long& x2, long long& y2, long long left,
                long long top, long long right, long long bottom) {
  Wide dx = static_cast<Wide>(x2) - x1;
  Wide dy = static_cast<Wide>(y2) - y1;
  Fraction enter{0, 1};
  Fraction leave{1, 1};
  const Wide p[4] = {-dx, dx, -dy, dy};
  const Wide q[4] = {static_cast<Wide>(x1) - left, static_cast<Wide>(right) - x1,
                     static_cast<Wide>(y1) - top, static_cast<Wide>(bottom) - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    Fraction r = p[i] > 0 ? Fraction{q[i], p[i]} : Fraction{-q[i], -p[i]};
    if (p[i] < 0) {
      if (less(leave, r)) return false;
      if (less(enter, r)) enter = r;
    } else {
      if (less(r, enter)) return false;
      if (less(r, leave)) leave = r;
    }
  }
  auto at = [&](long long base, Wide delta, Fraction t) {
    return nearest_wide(static_cast<Wide>(base) * t.denominator + delta * t.numerator, t.denominator);
  };
  long long start_x = at(x1, dx, enter), start_y = at(y1, dy, enter);
  long long end_x = at(x1, dx, leave), end_y = at(y1, dy, leave);
  x1 = start_x;
  y1 = start_y;
  x2 = end_x;
  y2 = end_y;
  return true;
}

bool within_exact_limit(long long v) { return v >= -EXACT_LIMIT && v <= EXACT_LIMIT; }

void thin_line(Canvas canvas, long long x1, long long y1, long long x2, long long y2,
               uint8_t colour, uint16_t pattern) {
  if (within_exact_limit(x1) && within_exact_limit(y1) && within_exact_limit(x2) &&
      within_exact_limit(y2)) {
    exact_line(canvas, x1, y1, x2, y2, colour, pattern, x1, y1);
    return;
  }
  long long ax = x1, ay = y1, bx = x2, by = y2;
  if (!cut_to_box(ax, ay, bx, by, -NEAR_MARGIN, -NEAR_MARGIN, canvas.width - 1 + NEAR_MARGIN,
                  canvas.height - 1 + NEAR_MARGIN))
    return;
  exact_line(canvas, ax, ay, bx, by, colour, pattern, x1, y1);
}
}  // namespace

void raster_line(Canvas canvas, long long x1, long long y1, long long x2, long long y2, Pen pen) {
  // Room for the neighbours of a thick line and for differences of coordinates.
  for (long long* v : {&x1, &y1, &x2, &y2}) {
    if (*v > COORDINATE_BOUND) *v = COORDINATE_BOUND;
    if (*v < -COORDINATE_BOUND) *v = -COORDINATE_BOUND;
  }
  thin_line(canvas, x1, y1, x2, y2, pen.colour, pen.pattern);
  if (!pen.thick) return;
  // The two neighbours across the line's major direction. The differences are formed in 128
  // bits: far ends can lie nearly 2^63 apart.
  Wide dx = static_cast<Wide>(x2) - x1;
  Wide dy = static_cast<Wide>(y2) - y1;
  bool steep = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
  for (long long side : {-1LL, 1LL}) {
    if (steep)
      thin_line(canvas, x1 + side, y1, x2 + side, y2, pen.colour, pen.pattern);
    else
      thin_line(canvas, x1, y1 + side, x2, y2 + side, pen.colour, pen.pattern);
  }
}
