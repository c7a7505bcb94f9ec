// The natural cubic spline through nodes (X[k], F[k]), k = 0..n: the coefficient sweep with its
// report rows and the midpoint table (build_spline), and value and derivative at a point
// (eval_spline). Faults (zero widths or pivots, overflow) end the run through the reals' checks.
#pragma once

#include <cstdint>

#include "platform/limits.h"
#include "spline/reals.h"

// Where build_spline's rows go: the results file (task/results_file.h) or a test's record.
class SplineRows {
 public:
  // Where the computation stands, told before each step (for what a person reads when a fault
  // ends the run there): the sweep at inner node i, the back substitution at node i, the row of
  // interval i, the midpoint of interval i; X the abscissae, of which the step reads X[i-1],
  // X[i] and, at a node, X[i+1] (valid during the call only).
  enum Stage { SWEEP, BACK_SUBSTITUTION, COEFFICIENTS, MIDPOINT };
  virtual void now_at(Stage, int, const Real[]) {}
  virtual void coefficient_row(int i, Real A, Real b, Real c, Real d) = 0;
  virtual void midpoint_heading() = 0;
  virtual void midpoint_row(Real m, Real value, Real derivative) = 0;

 protected:
  ~SplineRows() = default;
};

// Interval i (1..n) runs from X[i-1] to X[i]; on it, with t = x - X[i-1],
//   S(x) = A + b t + c[i] t^2 + d t^3,  A = F[i-1],
// c[i] being half the second derivative at X[i-1]. Natural ends: c[1] = 0 and, for the missing
// index n+1, the value 0 (never stored: with n = 100 the arrays end at index 100).
//
// Computes c[1..n] and hands the coefficient rows and the midpoint section to rows.
// n = -1 or 0: only c[1] = 0, the midpoint heading, no rows.
void build_spline(int16_t n, const Real X[], const Real F[], Real c[], SplineRows& rows);

// What eval_spline keeps between calls on the same nodes, for a caller that evaluates many
// points (prepare_eval sets it up). Whether X[1..n] never falls, so that the comparisons
// x > X[i], i = 1..n, hold up to some i and fail after it: then the interval is first guessed
// from where x lies between X[1] and X[n-1] (in double precision: only a guess) and found by
// stepping from the guess to the neighbours while those comparisons say so. And for each
// interval used so far the terms that do not depend on x (the coefficient b and (c[i+1] - c[i]) / h
// unrounded, h its width), worked out at its first point as every call works them out.
struct EvalTerms {
  static constexpr int GUESSES = 256;
  struct Interval {
    bool ready = false;
    Real b;
    Extended slope = 0;
  };
  bool ascending = false;
  double low = 0;    // X[1]
  double scale = 0;  // GUESSES / (X[n-1] - X[1]), 0 when they are equal or n < 3
  int16_t guess[GUESSES] = {};  // the interval of a point at low + g / scale, g = 0..GUESSES-1
  Interval interval[MAX_NODES];
};
void prepare_eval(EvalTerms& terms, int16_t n, const Real X[]);

// Value S and derivative D at x, n >= 1. Interval: the first i whose right node X[i] is not
// below x, else n. So x <= X[1] (also below X[0]) extrapolates interval 1, a node X[j] (j >= 1)
// belongs to interval j, and x beyond X[n] extrapolates interval n. With terms (prepare_eval's,
// on these nodes) the same interval and the same bits come sooner.
void eval_spline(int16_t n, const Real X[], const Real F[], const Real c[], Real x, Real& S,
                 Real& D, EvalTerms* terms = nullptr);
