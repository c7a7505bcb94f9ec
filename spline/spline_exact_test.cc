// Bit-exactness of the storage rounding, checked against a model written here from the
// definitions, not with the code under test:
//  - every formula is evaluated in long double, which on this machine is the 64-bit extended
//    format rounding to nearest (ties to even) after every + - * /: the evaluation precision;
//  - every store goes through round_to_storage below, which works on the integer significand:
//    keep its top 40 bits, add one when the dropped part is at least half (on the magnitude, so
//    halves go away from zero), 0 below 2^-128;
//  - the printed digits come from print_fixed below, exact integer rounding of the stored value.
// The random tables are read by the loader from decimal text, the way real data arrive. For
// some of them plain double arithmetic prints other digits; the code must print the model's.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cfloat>

#include "spline/spline.h"
#include "task/decimal.h"
#include "task/loading.h"
#include "task/results_file.h"
#include "tests/test_support.h"

namespace {

using Model = long double;
// The storage model evaluates as the program only where long double is x87's format (x86); on
// other processors the program's bytes are held to this machine's by tests/cross_compare.py.
constexpr bool X87_MODEL = LDBL_MANT_DIG == 64;

Model round_to_storage(Model v) {
  if (v == 0) return 0;
  const bool negative = v < 0;
  int exponent;
  const Model fraction = std::frexp(negative ? -v : v, &exponent);  // [0.5, 1)
  uint64_t significand = static_cast<uint64_t>(std::ldexp(fraction, 64));  // all 64 bits, exact
  uint64_t kept = significand >> 24;                  // the top 40 bits
  const uint64_t dropped = significand & 0xFFFFFFu;   // the 24 bits below them
  if (dropped >= 0x800000u) ++kept;                   // half or more: up, away from zero
  const Model magnitude = std::ldexp(static_cast<Model>(kept), exponent - 40);
  if (magnitude >= std::ldexp(1.0L, 127)) throw std::overflow_error("beyond the storage range");
  if (magnitude < std::ldexp(1.0L, -128)) return 0;
  return negative ? -magnitude : magnitude;
}

// value with `decimals` (at most 3) places, right-aligned in width, rounding half away from zero
// on the exact binary value. For values of at most 53 significant bits this equals the report's
// 18-digit rule as far as 3 decimals go: no such value lies within 10^-17 (relative) of a decimal
// half, so the 18-digit step cannot move the result.
std::string print_fixed(long double value, int width, int decimals) {
  const bool negative = value < 0;
  long double magnitude = negative ? -value : value;
  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  uint64_t units = 0;  // round(magnitude * 10^decimals)
  if (magnitude != 0) {
    int exponent;
    const long double fraction = std::frexp(magnitude, &exponent);
    const uint64_t significand = static_cast<uint64_t>(std::ldexp(fraction, 53));
    if (std::ldexp(static_cast<long double>(significand), exponent - 53) != magnitude)
      throw std::invalid_argument("more than 53 significant bits");
    int shift = 53 - exponent;  // magnitude = significand * 2^-shift
    if (shift < 0 || significand > UINT64_MAX / scale) throw std::invalid_argument("too large");
    const uint64_t scaled = significand * scale;
    if (shift >= 64) {
      units = 0;  // below 2^-11 of a unit: rounds to zero
    } else {
      units = scaled >> shift;
      if (shift > 0 && ((scaled >> (shift - 1)) & 1u)) ++units;  // the dropped part >= half
    }
  }
  std::string digits = std::to_string(units / scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(units % scale);
    digits += "." + std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  std::string text = (negative ? "-" : "") + digits;
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// The rows of build_spline's part of the report, from the definitions. With Store =
// round_to_storage this is the model of the 6-byte arithmetic; with Store = identity on double
// it is plain double arithmetic.
template <typename Number, Number (*Store)(Number)>
struct SplineModel {
  int n;
  std::vector<Number> X, F, c;
  std::string report;

  SplineModel(const std::vector<Number>& xs, const std::vector<Number>& fs)
      : n(static_cast<int>(xs.size()) - 1), X(xs), F(fs), c(xs.size() + 1, 0) {
    std::vector<Number> beta(xs.size() + 1, 0);
    beta[1] = 0;
    c[1] = 0;
    for (int i = 2; i <= n; ++i) {
      const Number h_i = Store(X[i] - X[i - 1]);
      const Number h_prev = Store(X[i - 1] - X[i - 2]);
      const Number p = Store((h_i + h_prev) * 2 - h_prev * c[i - 1]);
      c[i] = Store(h_i / p);
      beta[i] = Store((((F[i] - F[i - 1]) / h_i - (F[i - 1] - F[i - 2]) / h_prev) * 3 -
                       h_prev * beta[i - 1]) / p);
    }
    if (n >= 1) c[n] = beta[n];
    for (int i = n - 1; i >= 2; --i) c[i] = Store(beta[i] - c[i] * c[i + 1]);
    c[n + 1] = 0;  // the natural end, in the model's own array only

    for (int i = 1; i <= n; ++i) {
      const Number h = Store(X[i] - X[i - 1]);
      const Number d = Store((c[i + 1] - c[i]) / (h * 3));
      const Number b = Store((F[i] - F[i - 1]) / h - c[i] * h - d * h * h);
      const std::string index = std::to_string(i);
      report += "A[" + index + "]= " + print(F[i - 1], 3) + "  b[" + index + "]=" + print(b, 3) +
                "  c[" + index + "]=  " + print(c[i], 3) + "  d[" + index + "]=  " + print(d, 3) +
                "\r\n";
    }
    report += "\r\n" + cp866("                         Значения функции в узлах") + "\r\n\r\n";
    for (int i = 1; i <= n; ++i) {
      const Number g = Store((X[i] - X[i - 1]) / 2);
      const Number h = Store(X[i] - X[i - 1]);
      const Number p = c[i], q = c[i + 1], a = F[i - 1];
      const Number d = Store((q - p) / (h * 3));
      const Number b = Store((F[i] - F[i - 1]) / h - p * h - (d * h) * h);
      const Number m = Store(X[i - 1] + g);
      const Number t = m - X[i - 1];
      const Number value = Store(a + b * t + (p * t) * t + ((d * t) * t) * t);
      const Number derivative = Store(b + 2 * p * t + 3 * (d * t) * t);
      report += cp866(" При x = ") + print(m, 2) + cp866(" значение функции =  ") + print(value, 3) +
                cp866(" значение производной =") + print(derivative, 3) + "\r\n";
    }
  }

  void evaluate(Number x, Number& S, Number& D) const {
    int i = 1;
    while (x > X[i] && i != n) ++i;
    const int k = i - 1;
    const Number a = F[k], p = c[i], q = i == n ? 0 : c[i + 1];
    const Number h = Store(X[i] - X[k]);
    const Number t = Store(x - X[k]);
    const Number b = Store((F[i] - a) / h - ((q + 2 * p) * h) / 3);
    const Number e = Store(((q - p) / h) * t);
    D = Store(b + t * (2 * p + e));
    S = Store(a + t * (b + t * (p + e / 3)));
  }

  static std::string print(Number v, int decimals) {
    return print_fixed(static_cast<long double>(v), 6, decimals);
  }
};

double plain_double(double v) { return v; }

// Plain double arithmetic means each + - * / rounded once to double's 53 bits. Where double is
// evaluated in x87's registers (i386), they would round to 64 bits, and a store to 53 again: for
// the double model's time the precision control is set to 53 bits, with which each operation
// rounds once to double's significand (the model's values are far from double's exponent limits).
// Every other processor this is built for evaluates double as double.
#if defined(__i386__) && __FLT_EVAL_METHOD__ != 0
class DoubleEvaluation {
 public:
  DoubleEvaluation() {
    __asm__ volatile("fnstcw %0" : "=m"(saved_) : : "memory");
    uint16_t control = static_cast<uint16_t>((saved_ & ~0x0300) | 0x0200);  // precision: 53 bits
    __asm__ volatile("fldcw %0" : : "m"(control) : "memory");
  }
  ~DoubleEvaluation() { __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory"); }
  DoubleEvaluation(const DoubleEvaluation&) = delete;
  DoubleEvaluation& operator=(const DoubleEvaluation&) = delete;

 private:
  uint16_t saved_ = 0;
};
#else
static_assert(__FLT_EVAL_METHOD__ == 0, "double evaluated in another format");
struct DoubleEvaluation {};
#endif
using StorageModel = SplineModel<Model, round_to_storage>;
using DoubleModel = SplineModel<double, plain_double>;

// Decimal text as a data file holds it: an integer count of hundredths.
std::string decimal(long hundredths) {
  char text[32];
  const long magnitude = hundredths < 0 ? -hundredths : hundredths;
  std::snprintf(text, sizeof text, "%s%ld.%02ld", hundredths < 0 ? "-" : "", magnitude / 100,
                magnitude % 100);
  return text;
}

struct Outcome {
  std::string ours, storage_model, double_model;
};

// Loads the table from its text with the loader's read_real, runs build_spline and both models.
Outcome run_table(const std::vector<std::string>& xs, const std::vector<std::string>& fs,
                  std::vector<std::pair<Real, Real>>* probes = nullptr) {
  std::string text;
  for (size_t k = 0; k < xs.size(); ++k) text += xs[k] + " " + fs[k] + "\r\n";
  TempInput input(text);
  Real X[MAX_NODES], F[MAX_NODES], c[MAX_NODES];
  std::vector<Model> model_x, model_f;
  std::vector<double> double_x, double_f;
  for (size_t k = 0; k < xs.size(); ++k) {
    X[k] = read_real(input.file);
    F[k] = read_real(input.file);
    skip_line(input.file);
    EXPECT_EQ(input.file.error, 0);
    // The loader divides the digits by a power of ten in extended precision, then stores.
    for (const auto& [token, model] : {std::pair{xs[k], &model_x}, std::pair{fs[k], &model_f}}) {
      const long hundredths = std::lround(std::strtod(token.c_str(), nullptr) * 100);
      model->push_back(round_to_storage(static_cast<Model>(hundredths) / 100));
    }
    if (X87_MODEL) {
      EXPECT_EQ(X[k].value(), model_x[k]) << xs[k];
      EXPECT_EQ(F[k].value(), model_f[k]) << fs[k];
    }
    double_x.push_back(std::strtod(xs[k].c_str(), nullptr));
    double_f.push_back(std::strtod(fs[k].c_str(), nullptr));
  }
  const int16_t n = static_cast<int16_t>(xs.size() - 1);
  TempResults results;
  Messages messages;
  ResultsRows rows(results.file, messages);
  build_spline(n, X, F, c, rows);
  Outcome outcome;
  outcome.ours = results.finish();
  StorageModel model(model_x, model_f);
  outcome.storage_model = model.report;
  {
    [[maybe_unused]] DoubleEvaluation in_double;
    outcome.double_model = DoubleModel(double_x, double_f).report;
  }
  for (int i = 1; i <= n && X87_MODEL; ++i) EXPECT_EQ(c[i].value(), model.c[i]) << "c[" << i << "]";
  if (probes != nullptr) {  // eval_spline against the model at points across the range
    for (int j = -2; j <= 2 * (n + 1) + 2; ++j) {
      const Real x = store(X[0] + (X[n] - X[0]) * j / (2 * n + 2));
      Real S, D;
      eval_spline(n, X, F, c, x, S, D);
      Model model_S, model_D;
      model.evaluate(x.value(), model_S, model_D);
      EXPECT_EQ(S.value(), model_S) << "S at " << static_cast<double>(x.value());
      EXPECT_EQ(D.value(), model_D) << "D at " << static_cast<double>(x.value());
      probes->emplace_back(S, D);
    }
  }
  return outcome;
}

// Storing and printing on cases worked out by hand: the program's store and format_fixed, and the
// model's own pieces that the random tables below rely on, each against the hand result.
TEST(SplineExact, RoundingAndPrintingOnHandCases) {
  // The values to store built in the extended format, exact on every processor; the model's
  // rounding takes them where long double holds them (not where it is double, as on 32-bit ARM).
  const Extended one = 1;
  const struct {
    Extended value;
    long double stored;
  } rounding[] = {
      {one + std::ldexp(1.0L, -40), 1 + std::ldexp(1.0L, -39)},  // half: away from zero
      {-(one + std::ldexp(1.0L, -40)), -(1 + std::ldexp(1.0L, -39))},
      {one + std::ldexp(1.0L, -40) - std::ldexp(1.0L, -63), 1},  // just below half
      {one / Extended(10), 879609302221.0L * std::ldexp(1.0L, -43)},
      {std::ldexp(1.0L, -129), 0},  // below 2^-128: 0
  };
  for (const auto& r : rounding) {
    const long double value = r.value.value();
    EXPECT_EQ(store(r.value).value(), r.stored) << static_cast<double>(value);
    if (LDBL_MANT_DIG >= 64) {
      EXPECT_EQ(round_to_storage(value), r.stored) << static_cast<double>(value);
    }
  }
  const struct {
    long double value;
    int decimals;
    const char* text;
  } printing[] = {
      {0.125L, 2, "  0.13"},         {-0.0625L, 3, "-0.063"},          {-0.004, 2, " -0.00"},
      {1234.5L, 2, "1234.50"},       {0.1249999999, 2, "  0.12"},
      {-std::ldexp(1.0, -70), 3, "-0.000"},
  };
  for (const auto& p : printing) {
    char out[FORMAT_FIXED_MAX];
    size_t length = format_fixed(store(p.value), 6, p.decimals, out);
    EXPECT_EQ(std::string(out, length), p.text);
    EXPECT_EQ(print_fixed(round_to_storage(p.value), 6, p.decimals), p.text);
  }
}

// Two-node tables where the digits part. The midpoint of 0.11 .. 0.12 is 0.115 in decimal: in
// storage precision the computed midpoint lies above it and prints 0.12, in double below (0.11).
// The slope of (0, -0.57), (4, 1.22) is 0.4475 in decimal: stored, the quotient lies below it
// (0.447), in double above (0.448). Both outcomes were worked out beforehand in exact rational
// arithmetic as well.
TEST(SplineExact, TablesThatDoubleArithmeticPrintsDifferently) {
  Outcome midpoint = run_table({"0.11", "0.12"}, {"1", "2"});
  if (X87_MODEL) {
    EXPECT_EQ(midpoint.ours, midpoint.storage_model);
  }
  EXPECT_NE(midpoint.ours.find(cp866(" При x =   0.12 ")), std::string::npos) << midpoint.ours;
  EXPECT_NE(midpoint.double_model.find(cp866(" При x =   0.11 ")), std::string::npos)
      << midpoint.double_model;

  Outcome slope = run_table({"0", "4"}, {"-0.57", "1.22"});
  if (X87_MODEL) {
    EXPECT_EQ(slope.ours, slope.storage_model);
  }
  EXPECT_EQ(slope.ours.substr(0, 57), "A[1]= -0.570  b[1]= 0.447  c[1]=   0.000  d[1]=   0.000\r\n");
  EXPECT_NE(slope.double_model.find("b[1]= 0.448"), std::string::npos) << slope.double_model;
}

// Random tables of decimal data: the report must equal the storage model's in every byte, and
// eval_spline its values in every bit. Among them, tables where double arithmetic prints other
// digits must turn up, in the coefficient rows as well as in the midpoint rows.
TEST(SplineExact, RandomDecimalTablesMatchTheStorageModel) {
  if (!X87_MODEL) GTEST_SKIP() << "the oracle is the x87 long double of x86";
  std::mt19937 random(4242);
  int differ_in_coefficients = 0;
  int differ_in_midpoints = 0;
  const int TABLES = 400;
  for (int table = 0; table < TABLES; ++table) {
    // Decimal abscissae; half of the widths are round numbers, with which quotients of the
    // values often end exactly in a 5 at the fourth decimal.
    static const long ROUND_WIDTHS[] = {100, 200, 400, 500, 800, 1000, 2000, 4000};
    const int count = random() % 2 ? 2 : 3 + static_cast<int>(random() % 5);
    std::vector<std::string> xs, fs;
    long x = static_cast<long>(random() % 200) - 100;
    for (int k = 0; k < count; ++k) {
      if (k > 0)
        x += random() % 2 ? ROUND_WIDTHS[random() % 8] : 1 + static_cast<long>(random() % 150);
      xs.push_back(decimal(x));
      fs.push_back(decimal(static_cast<long>(random() % 1001) - 500));
    }
    std::vector<std::pair<Real, Real>> probes;
    Outcome outcome = run_table(xs, fs, &probes);
    ASSERT_EQ(outcome.ours, outcome.storage_model) << "table " << table;
    if (outcome.double_model != outcome.storage_model) {
      const size_t split = outcome.storage_model.find("\r\n\r\n");
      if (outcome.double_model.compare(0, split, outcome.storage_model, 0, split) != 0)
        ++differ_in_coefficients;
      else
        ++differ_in_midpoints;
    }
  }
  std::printf("of %d tables, double arithmetic prints other digits in %d (coefficient rows) and "
              "%d (midpoint rows only)\n",
              TABLES, differ_in_coefficients, differ_in_midpoints);
  EXPECT_GE(differ_in_coefficients, 3);
  EXPECT_GE(differ_in_midpoints, 3);
}

}  // namespace
