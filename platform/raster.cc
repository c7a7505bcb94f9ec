#include "platform/raster.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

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
constexpr long double NEAR_MARGIN = 64;
// Coordinates are held to this bound (about 4.6e18), far beyond any screen.
constexpr long long COORDINATE_BOUND = 1LL << 62;

// floor(a / b) for b > 0.
long long floor_div(long long a, long long b) {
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

// Cuts the line to the box (Liang and Barsky's parametric clip); false when it misses the box.
bool cut_to_box(long double& x1, long double& y1, long double& x2, long double& y2,
                long double left, long double top, long double right, long double bottom) {
  long double dx = x2 - x1;
  long double dy = y2 - y1;
  long double enter = 0;
  long double leave = 1;
  const long double p[4] = {-dx, dx, -dy, dy};
  const long double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    long double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > leave) return false;
      if (r > enter) enter = r;
    } else {
      if (r < enter) return false;
      if (r < leave) leave = r;
    }
  }
  long double start_x = x1 + enter * dx, start_y = y1 + enter * dy;
  long double end_x = x1 + leave * dx, end_y = y1 + leave * dy;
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
  long double ax = static_cast<long double>(x1), ay = static_cast<long double>(y1);
  long double bx = static_cast<long double>(x2), by = static_cast<long double>(y2);
  if (!cut_to_box(ax, ay, bx, by, -NEAR_MARGIN, -NEAR_MARGIN, canvas.width - 1 + NEAR_MARGIN,
                  canvas.height - 1 + NEAR_MARGIN))
    return;
  exact_line(canvas, std::llrint(ax), std::llrint(ay), std::llrint(bx), std::llrint(by), colour,
             pattern, x1, y1);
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
  // The two neighbours across the line's major direction. The differences are formed in long
  // double: far ends can lie nearly 2^63 apart.
  long double dx = static_cast<long double>(x2) - static_cast<long double>(x1);
  long double dy = static_cast<long double>(y2) - static_cast<long double>(y1);
  bool steep = std::fabs(dy) > std::fabs(dx);
  for (long long side : {-1LL, 1LL}) {
    if (steep)
      thin_line(canvas, x1 + side, y1, x2 + side, y2, pen.colour, pen.pattern);
    else
      thin_line(canvas, x1, y1 + side, x2, y2 + side, pen.colour, pen.pattern);
  }
}
