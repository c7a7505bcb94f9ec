#include "spline/spline.h"

namespace {
// The coefficient of the right end of interval i: c[i+1], or the natural end value 0 for i = n.
Real right_coefficient(int16_t n, const Real c[], int i) { return i == n ? Real() : c[i + 1]; }

void write_midpoint_section(int16_t n, const Real X[], const Real F[], const Real c[],
                            SplineRows& rows) {
  rows.midpoint_heading();
  for (int i = 1; i <= n; ++i) {
    rows.now_at(SplineRows::MIDPOINT, i, X);
    Real g = store((X[i] - X[i - 1]) / 2);
    Real h = store(X[i] - X[i - 1]);
    Real p = c[i];
    Real q = right_coefficient(n, c, i);
    Real a = F[i - 1];
    Real d = store((q - p) / (h * 3));
    Real b = store((F[i] - F[i - 1]) / h - p * h - (d * h) * h);
    Real m = store(X[i - 1] + g);
    Extended t = m - X[i - 1];  // not stored
    Real value = store(a + b * t + (p * t) * t + ((d * t) * t) * t);
    Real derivative = store(b + 2 * p * t + 3 * (d * t) * t);
    rows.midpoint_row(m, value, derivative);
  }
}
}  // namespace

// The sweep solves, for c[2..n] with c[1] = c[n+1] = 0, the equations of the inner nodes
//   h_{i-1} c[i-1] + 2 (h_{i-1} + h_i) c[i] + h_i c[i+1] = 3 (D_i - D_{i-1}),  i = 2..n,
// with widths h_i = X[i] - X[i-1] and slopes D_i = (F[i] - F[i-1]) / h_i: Thomas' algorithm with
// no pivoting. During the sweep c[i] holds the elimination factor alpha_i.
void build_spline(int16_t n, const Real X[], const Real F[], Real c[], SplineRows& rows) {
  Real beta[MAX_NODES];
  beta[1] = store(0);
  c[1] = store(0);

  for (int i = 2; i <= n; ++i) {
    rows.now_at(SplineRows::SWEEP, i - 1, X);
    Real h_i = store(X[i] - X[i - 1]);
    Real h_previous = store(X[i - 1] - X[i - 2]);
    Real p_i = store((h_i + h_previous) * 2 - h_previous * c[i - 1]);
    c[i] = store(h_i / p_i);
    beta[i] = store((((F[i] - F[i - 1]) / h_i - (F[i - 1] - F[i - 2]) / h_previous) * 3 -
                     h_previous * beta[i - 1]) / p_i);
  }

  // cppcheck-suppress arrayIndexOutOfBoundsCond ; n <= MAX_NODES - 1: the loading stops there
  if (n >= 1) c[n] = beta[n];

  for (int i = n - 1; i >= 2; --i) {
    rows.now_at(SplineRows::BACK_SUBSTITUTION, i - 1, X);
    c[i] = store(beta[i] - c[i] * c[i + 1]);
  }

  for (int i = 1; i <= n; ++i) {
    rows.now_at(SplineRows::COEFFICIENTS, i, X);
    Real h = store(X[i] - X[i - 1]);
    Real d = store((right_coefficient(n, c, i) - c[i]) / (h * 3));
    Real b = store((F[i] - F[i - 1]) / h - c[i] * h - d * h * h);
    Real A = F[i - 1];
    rows.coefficient_row(i, A, b, c[i], d);
  }

  write_midpoint_section(n, X, F, c, rows);
}

void prepare_eval(EvalTerms& terms, int16_t n, const Real X[]) {
  terms.ascending = true;
  for (int i = 2; i <= n; ++i)
    if (X[i] < X[i - 1]) terms.ascending = false;
  for (EvalTerms::Interval& interval : terms.interval) interval.ready = false;
  terms.low = 0;
  terms.scale = 0;
  for (int16_t& guess : terms.guess) guess = 1;
  if (!terms.ascending || n < 3) return;
  terms.low = static_cast<double>(X[1].value());
  double span = static_cast<double>(X[n - 1].value()) - terms.low;
  if (!(span > 0)) return;
  terms.scale = EvalTerms::GUESSES / span;
  int i = 1;
  for (int g = 0; g < EvalTerms::GUESSES; ++g) {
    double at = terms.low + g / terms.scale;
    while (i < n && at > static_cast<double>(X[i].value())) ++i;
    terms.guess[g] = static_cast<int16_t>(i);
  }
}

void eval_spline(int16_t n, const Real X[], const Real F[], const Real c[], Real x, Real& S,
                 Real& D, EvalTerms* terms) {
  int i = 1;
  if (terms != nullptr && terms->ascending) {
    // From the guess down while x > X[i-1] fails, then up while x > X[i] holds: with the
    // comparisons holding up to some node and failing after it, what the search from X[1] finds.
    double g = (static_cast<double>(x.value()) - terms->low) * terms->scale;
    if (!(g >= 0)) g = 0;  // also a NaN
    if (g > EvalTerms::GUESSES - 1) g = EvalTerms::GUESSES - 1;
    i = terms->guess[static_cast<int>(g)];
    while (i > 1 && !(x > X[i - 1])) --i;
    while (i < n && x > X[i]) ++i;
  } else {
    while (x > X[i] && i != n) ++i;
  }
  int k = i - 1;

  Real a = F[k];
  Real p = c[i];
  Real q = right_coefficient(n, c, i);
  // The stores in the same order either way, so that a fault ends the run at the same step.
  Real t;
  Real b;
  Extended slope = 0;
  if (terms != nullptr && terms->interval[i].ready) {
    const EvalTerms::Interval& known = terms->interval[i];
    t = store(x - X[k]);
    b = known.b;
    slope = known.slope;
  } else {
    Real h = store(X[i] - X[k]);
    t = store(x - X[k]);
    b = store((F[i] - a) / h - ((q + 2 * p) * h) / 3);
    slope = (q - p) / h;
    if (terms != nullptr) terms->interval[i] = {true, b, slope};
  }
  Real e = store(slope * t);  // 3 d t
  D = store(b + t * (2 * p + e));
  S = store(a + t * (b + t * (p + e / 3)));
}
