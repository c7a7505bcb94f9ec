// Agreement with an independent peer: the natural cubic spline of GSL, computed in double
// precision from the same stored nodes. Exact-fraction examples cannot catch a formula fault that
// happens to vanish on them; random tables of every size can.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spline/spline.h"
#include "task/results_file.h"
#include "tests/test_support.h"

namespace {

constexpr double RELATIVE = 1e-9;
// The report prints 3 decimals, so every number read back from it is off by up to half a unit of
// the last one. The tables are scaled so that this is far below RELATIVE times the scales below.
constexpr double PRINT_QUANTUM = 0.00051;

// The numbers of one line of the report: each one follows an equals sign.
std::vector<double> numbers_of(const std::string& line) {
  std::vector<double> numbers;
  for (size_t at = line.find('='); at != std::string::npos; at = line.find('=', at + 1))
    numbers.push_back(std::strtod(line.c_str() + at + 1, nullptr));
  return numbers;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The peer's spline through the nodes: value, first and second derivative at x.
class Peer {
 public:
  Peer(const std::vector<double>& x, const std::vector<double>& y) : x_(x), y_(y) {
    // GSL's cubic spline needs three nodes; through two the natural spline is the straight line.
    interp_ = gsl_interp_alloc(x.size() < 3 ? gsl_interp_linear : gsl_interp_cspline, x.size());
    status_ = gsl_interp_init(interp_, x_.data(), y_.data(), x_.size());
    accel_ = gsl_interp_accel_alloc();
  }
  ~Peer() {
    gsl_interp_accel_free(accel_);
    gsl_interp_free(interp_);
  }
  bool ok() const { return status_ == GSL_SUCCESS; }
  double value(double x) { return gsl_interp_eval(interp_, x_.data(), y_.data(), x, accel_); }
  double first(double x) { return gsl_interp_eval_deriv(interp_, x_.data(), y_.data(), x, accel_); }
  double second(double x) {
    if (x_.size() < 3) return 0;
    return gsl_interp_eval_deriv2(interp_, x_.data(), y_.data(), x, accel_);
  }

 private:
  std::vector<double> x_, y_;
  gsl_interp* interp_;
  gsl_interp_accel* accel_;
  int status_;
};

struct Worst {
  double ratio = 0;  // largest |ours - peer| / tolerance seen
  void note(double ours, double peer, double tolerance) {
    ratio = std::max(ratio, std::fabs(ours - peer) / tolerance);
  }
};

TEST(SplinePeer, AgreesWithGslOnRandomTables) {
  gsl_set_error_handler_off();
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst_c, worst_b, worst_d, worst_value, worst_derivative, worst_eval;
  const int TABLES = 300;
  for (int table = 0; table < TABLES; ++table) {
    SCOPED_TRACE("table " + std::to_string(table));
    const int count = 2 + static_cast<int>(random() % 100);  // 2 to 101 nodes
    const int16_t n = static_cast<int16_t>(count - 1);
    const double f_scale = std::pow(10.0, 7 + 2 * unit(random));
    Real X[MAX_NODES], F[MAX_NODES], c[MAX_NODES];
    std::vector<double> x(count), f(count);
    long double position = -10 + 20 * unit(random);
    for (int k = 0; k < count; ++k) {
      if (k > 0) position += 0.05L * std::pow(100.0L, unit(random));  // widths 0.05 to 5
      X[k] = store(position);
      F[k] = store(static_cast<long double>(f_scale * (2 * unit(random) - 1)));
      x[k] = static_cast<double>(X[k].value());  // exact: 40 bits fit in a double
      f[k] = static_cast<double>(F[k].value());
    }
    for (int k = 1; k < count; ++k) ASSERT_LT(x[k - 1], x[k]);

    TempResults results;
    Messages messages;
    ResultsRows rows(results.file, messages);
    build_spline(n, X, F, c, rows);
    const std::vector<std::string> lines = lines_of(results.finish());
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * n + 3));

    Peer peer(x, f);
    ASSERT_TRUE(peer.ok());
    std::vector<double> peer_c(count + 1, 0.0);  // peer_c[i]: half of S'' at x[i-1]; [n+1] = 0
    for (int i = 1; i <= n; ++i) peer_c[i] = peer.second(x[i - 1]) / 2;
    const double c_scale = *std::max_element(peer_c.begin(), peer_c.end(),
                                             [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    const double C = std::fabs(c_scale) + 1e-300;

    for (int i = 1; i <= n; ++i) {
      const double h = x[i] - x[i - 1];
      const double slope = (f[i] - f[i - 1]) / h;
      const double peer_b = peer.first(x[i - 1]);
      const double peer_d = (peer_c[i + 1] - peer_c[i]) / (3 * h);

      const double tolerance_c = RELATIVE * C;
      EXPECT_NEAR(static_cast<double>(c[i].value()), peer_c[i], tolerance_c) << "c[" << i << "]";
      worst_c.note(static_cast<double>(c[i].value()), peer_c[i], tolerance_c);

      const std::vector<double> row = numbers_of(lines[i - 1]);
      ASSERT_EQ(row.size(), 4u) << lines[i - 1];
      EXPECT_NEAR(row[0], f[i - 1], PRINT_QUANTUM) << "A[" << i << "]";
      const double tolerance_b = RELATIVE * (std::fabs(slope) + h * C) + PRINT_QUANTUM;
      EXPECT_NEAR(row[1], peer_b, tolerance_b) << "b[" << i << "]";
      worst_b.note(row[1], peer_b, tolerance_b);
      EXPECT_NEAR(row[2], peer_c[i], RELATIVE * C + PRINT_QUANTUM) << "printed c[" << i << "]";
      const double tolerance_d = RELATIVE * C / h + PRINT_QUANTUM;
      EXPECT_NEAR(row[3], peer_d, tolerance_d) << "d[" << i << "]";
      worst_d.note(row[3], peer_d, tolerance_d);

      // The midpoint as build_spline forms it (the point of comparison, not a result).
      const double m = static_cast<double>(store(X[i - 1] + store((X[i] - X[i - 1]) / 2)).value());
      const double t = m - x[i - 1];
      const std::vector<double> midpoint = numbers_of(lines[n + 2 + i]);
      ASSERT_EQ(midpoint.size(), 3u) << lines[n + 2 + i];
      EXPECT_NEAR(midpoint[0], m, 0.0051) << "midpoint " << i;
      const double value_scale =
          std::fabs(f[i - 1]) + std::fabs(peer_b) * t + C * t * t + std::fabs(peer_d) * t * t * t;
      const double derivative_scale = std::fabs(peer_b) + 2 * C * t + 3 * std::fabs(peer_d) * t * t;
      const double tolerance_value = RELATIVE * value_scale + PRINT_QUANTUM;
      const double tolerance_derivative = RELATIVE * derivative_scale + PRINT_QUANTUM;
      EXPECT_NEAR(midpoint[1], peer.value(m), tolerance_value) << "value at midpoint " << i;
      EXPECT_NEAR(midpoint[2], peer.first(m), tolerance_derivative) << "derivative at midpoint " << i;
      worst_value.note(midpoint[1], peer.value(m), tolerance_value);
      worst_derivative.note(midpoint[2], peer.first(m), tolerance_derivative);
    }

    // eval_spline at random points of the node range: its own order of evaluation.
    for (int probe = 0; probe < 10; ++probe) {
      const Real at = store(static_cast<long double>(x[0] + (x[n] - x[0]) * unit(random)));
      const double xa = static_cast<double>(at.value());
      int i = 1;
      while (xa > x[i] && i != n) ++i;
      const double h = x[i] - x[i - 1];
      const double t = xa - x[i - 1];
      const double peer_b = peer.first(x[i - 1]);
      const double peer_d = (peer_c[i + 1] - peer_c[i]) / (3 * h);
      Real S, D;
      eval_spline(n, X, F, c, at, S, D);
      const double value_scale = std::fabs(f[i - 1]) + std::fabs(peer_b) * std::fabs(t) +
                                 C * t * t + std::fabs(peer_d) * std::fabs(t * t * t);
      const double derivative_scale =
          std::fabs(peer_b) + 2 * C * std::fabs(t) + 3 * std::fabs(peer_d) * t * t;
      EXPECT_NEAR(static_cast<double>(S.value()), peer.value(xa), RELATIVE * value_scale) << "S at " << xa;
      EXPECT_NEAR(static_cast<double>(D.value()), peer.first(xa), RELATIVE * derivative_scale)
          << "D at " << xa;
      worst_eval.note(static_cast<double>(S.value()), peer.value(xa), RELATIVE * value_scale);
      worst_eval.note(static_cast<double>(D.value()), peer.first(xa), RELATIVE * derivative_scale);
    }
  }
  // For the record: how much of the tolerance the worst case used (1 would be the limit).
  RecordProperty("worst_c", std::to_string(worst_c.ratio));
  RecordProperty("worst_b", std::to_string(worst_b.ratio));
  RecordProperty("worst_d", std::to_string(worst_d.ratio));
  RecordProperty("worst_value", std::to_string(worst_value.ratio));
  RecordProperty("worst_derivative", std::to_string(worst_derivative.ratio));
  RecordProperty("worst_eval", std::to_string(worst_eval.ratio));
  std::printf("worst share of the tolerance: c %.3g, b %.3g, d %.3g, value %.3g, derivative %.3g, "
              "eval %.3g\n",
              worst_c.ratio, worst_b.ratio, worst_d.ratio, worst_value.ratio,
              worst_derivative.ratio, worst_eval.ratio);
}

}  // namespace
