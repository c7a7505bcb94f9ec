#include "screens/plot.h"

namespace {
constexpr long long COORDINATE_LIMIT = 4'000'000'000'000'000'000;  // beyond any screen, in long long

// Nearest integer, halves to the even one, kept wide.
long long round_wide(Extended v) { return round_to_integer(v, COORDINATE_LIMIT); }

// A quotient whose zero divisor means "no scale" rather than a fault.
Real scale_or_zero(Extended numerator, Extended divisor) {
  return divisor == 0 ? Real() : store(numerator / divisor);
}

// One pass: a chain of segments from X[0] while x is below X[n]; curve 0 is S, curve 1 is D.
int draw_pass(Graphics& graphics, int16_t n, const Real X[], const Real F[], const Real c[],
              PlotValues& plot, int left_margin, int axis_end, bool derivative) {
  int steps = 0;
  plot.x = X[0];
  eval_spline(n, X, F, c, plot.x, plot.S, plot.D);
  while (X[n] > plot.x) {
    plot.x1 = round_wide((plot.x - X[0]) * plot.kx) + left_margin;
    plot.y1 = round_wide((derivative ? plot.D : plot.S) * plot.ky) + AXIS_ROW;
    Real previous = plot.x;
    plot.x = store(plot.x + plot.dx);
    if (plot.x == previous) break;  // the step is too small to move x: the pass would not end
    eval_spline(n, X, F, c, plot.x, plot.S, plot.D);
    plot.x2 = round_wide((plot.x - X[0]) * plot.kx) + left_margin;
    plot.y2 = round_wide((derivative ? plot.D : plot.S) * plot.ky) + AXIS_ROW;
    ++steps;
    if (plot.x2 <= axis_end) graphics_line(graphics, plot.x1, plot.y1, plot.x2, plot.y2);
  }
  return steps;
}
}  // namespace

void plot_spline(Graphics& graphics, int16_t n, const Real X[], const Real F[], const Real c[],
                 PlotValues& plot) {
  plot.graph_driver = 0;
  plot.graph_mode = 0;
  graphics_detect(graphics, plot.graph_driver, plot.graph_mode);
  graphics_init(graphics, plot.graph_driver, plot.graph_mode, "");
  plot.max_x = graphics_max_x(graphics);
  plot.max_y = graphics_max_y(graphics);
  int left_margin = plot.max_x / 20;
  int axis_end = plot.max_x - left_margin;
  int plot_width = plot.max_x - plot.max_x / 10;

  plot.kx = scale_or_zero(plot_width, X[n] - X[0]);
  plot.fmax = F[0];
  for (int i = 1; i <= n; ++i)
    if (magnitude(F[i]) > magnitude(plot.fmax)) plot.fmax = F[i];
  plot.ky = scale_or_zero(plot.max_y - AXIS_ROW - BOTTOM_MARGIN, plot.fmax);

  graphics_background(graphics, 7);
  graphics_colour(graphics, 15);
  graphics_line_style(graphics, 0, 0, 3);
  graphics_line(graphics, left_margin, AXIS_ROW, axis_end, AXIS_ROW);
  graphics_colour(graphics, 11);
  graphics_line_style(graphics, 0, 0, 1);

  plot.x = X[0];
  plot.dx = store((X[n] - X[0]) / axis_end);
  plot.steps_of_spline = draw_pass(graphics, n, X, F, c, plot, left_margin, axis_end, false);
  graphics_colour(graphics, 5);
  plot.steps_of_derivative = draw_pass(graphics, n, X, F, c, plot, left_margin, axis_end, true);
}
