// The plot that closes the run: on the graphics screen, the axis in white, the spline in light
// cyan and its derivative in magenta over the node range, one chain of short segments each.
#pragma once

#include <cstdint>

#include "platform/graphics.h"
#include "spline/spline.h"

constexpr int AXIS_ROW = 140;
constexpr int BOTTOM_MARGIN = 20;

// The working values of the plot (owned by run_task).
struct PlotValues {
  int graph_driver;
  int graph_mode;
  int max_x;
  int max_y;
  Real kx;    // pixels per unit of x
  Real fmax;  // the node value of largest magnitude, with its sign
  Real ky;    // pixels per unit of value, with the sign of fmax
  Real dx;
  Real x;
  Real S;
  Real D;
  long long x1, y1, x2, y2;  // kept wide: the device clips what lies beyond the screen
  int steps_of_spline;       // segments computed by each pass (drawn or not)
  int steps_of_derivative;
};

// Needs n >= 1. X[n] = X[0] gives kx = 0 and all node values 0 give ky = 0 (no arithmetic fault);
// a pass ends early when a step no longer moves x.
void plot_spline(Graphics& graphics, int16_t n, const Real X[], const Real F[], const Real c[],
                 PlotValues& plot);
