// The natural cubic spline through nodes (X[k], F[k]), k = 0..n: the coefficient sweep with its
// report rows and the midpoint table (build_spline), and value and derivative at a point
// (eval_spline). Faults (zero widths or pivots, overflow) end the run through the reals' checks.
#pragma once

#include <cstdint>

#include "platform/text_file.h"
#include "spline/reals.h"

constexpr int MAX_NODES = 101;

// Interval i (1..n) runs from X[i-1] to X[i]; on it, with t = x - X[i-1],
//   S(x) = A + b t + c[i] t^2 + d t^3,  A = F[i-1],
// c[i] being half the second derivative at X[i-1]. Natural ends: c[1] = 0 and, for the missing
// index n+1, the value 0 (never stored: with n = 100 the arrays end at index 100).
//
// Computes c[1..n] and appends the coefficient rows and the midpoint section to results.
// n = -1 or 0: only c[1] = 0, both headings, no rows.
void build_spline(int16_t n, const Real X[], const Real F[], Real c[], OutputFile& results);

// Value S and derivative D at x, n >= 1. Interval: the first i whose right node X[i] is not
// below x, else n. So x <= X[1] (also below X[0]) extrapolates interval 1, a node X[j] (j >= 1)
// belongs to interval j, and x beyond X[n] extrapolates interval n.
void eval_spline(int16_t n, const Real X[], const Real F[], const Real c[], Real x, Real& S,
                 Real& D);
