#include "spline/spline.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "task/results_file.h"
#include "tests/test_support.h"

namespace {

// A node table and the c array as build_spline leaves it. Every entry of c starts as a value
// that no formula may use (in particular the missing c[n+1]).
struct Table {
  int16_t n = -1;
  Real X[MAX_NODES];
  Real F[MAX_NODES];
  Real c[MAX_NODES];
  Table(std::vector<long double> xs, std::vector<long double> fs) {
    n = static_cast<int16_t>(xs.size() - 1);
    for (int k = 0; k <= n; ++k) {
      X[k] = store(xs[k]);
      F[k] = store(fs[k]);
    }
    for (Real& entry : c) entry = store(GARBAGE);
  }
  static constexpr long double GARBAGE = 12345.678L;
};

// build_spline's part of the results file: the coefficient rows and the midpoint section.
std::string build(Table& table) {
  TempResults results;
  Messages messages;
  ResultsRows rows(results.file, messages);
  build_spline(table.n, table.X, table.F, table.c, rows);
  return results.finish();
}

std::string lines(std::initializer_list<const char*> utf8_lines) {
  std::string text;
  for (const char* line : utf8_lines) text += cp866(line) + "\r\n";
  return text;
}

const char* const MIDPOINT_HEADING = "                         Значения функции в узлах";

// X = 0, 1, 2, 4 and F = 0, 1, 0, 2: c[2] = -42/23, c[3] = 30/23, and the rows
// (0, 37/23, 0, -14/23), (1, -5/23, -42/23, 24/23), (0, -17/23, 30/23, -5/23). At the midpoints
// 0.5, 1.5 and 3 the values are 16.75/23, 13/23, 8/23 and the derivatives 26.5/23, -29/23,
// 28/23.
TEST(BuildSpline, WorkedExampleWithBackSubstitution) {
  Table table({0, 1, 2, 4}, {0, 1, 0, 2});
  EXPECT_EQ(build(table),
            lines({
                "A[1]=  0.000  b[1]= 1.609  c[1]=   0.000  d[1]=  -0.609",
                "A[2]=  1.000  b[2]=-0.217  c[2]=  -1.826  d[2]=   1.043",
                "A[3]=  0.000  b[3]=-0.739  c[3]=   1.304  d[3]=  -0.217",
                "",
                MIDPOINT_HEADING,
                "",
                " При x =   0.50 значение функции =   0.728 значение производной = 1.152",
                " При x =   1.50 значение функции =   0.565 значение производной =-1.261",
                " При x =   3.00 значение функции =   0.348 значение производной = 1.217",
            }));
  EXPECT_EQ(table.c[1].value(), 0);
  EXPECT_NEAR(static_cast<double>(table.c[2].value()), -42.0 / 23, 1e-11);
  EXPECT_NEAR(static_cast<double>(table.c[3].value()), 30.0 / 23, 1e-11);
  EXPECT_EQ(table.c[4].value(), store(Table::GARBAGE).value()) << "c[n+1] is never stored";
}

struct SectionCase {
  const char* what;
  std::vector<long double> X, F;
  std::vector<const char*> rows;  // coefficient rows, then midpoint rows
};

TEST(BuildSpline, SmallTables) {
  const SectionCase cases[] = {
      {"two nodes: the straight line",
       {0, 2},
       {1, 5},
       {"A[1]=  1.000  b[1]= 2.000  c[1]=   0.000  d[1]=   0.000",
        " При x =   1.00 значение функции =   3.000 значение производной = 2.000"}},
      {"three nodes: one sweep step, no back substitution",
       {0, 1, 2},
       {0, 1, 0},
       {"A[1]=  0.000  b[1]= 1.500  c[1]=   0.000  d[1]=  -0.500",
        "A[2]=  1.000  b[2]= 0.000  c[2]=  -1.500  d[2]=   0.500",
        " При x =   0.50 значение функции =   0.688 значение производной = 1.125",
        " При x =   1.50 значение функции =   0.688 значение производной =-1.125"}},
      {"nodes on one straight line",
       {0, 1, 3},
       {1, 3, 7},
       {"A[1]=  1.000  b[1]= 2.000  c[1]=   0.000  d[1]=   0.000",
        "A[2]=  3.000  b[2]= 2.000  c[2]=   0.000  d[2]=   0.000",
        " При x =   0.50 значение функции =   2.000 значение производной = 2.000",
        " При x =   2.00 значение функции =   5.000 значение производной = 2.000"}},
      {"descending abscissae: the mirror image",
       {2, 1, 0},
       {0, 1, 0},
       {"A[1]=  0.000  b[1]=-1.500  c[1]=   0.000  d[1]=   0.500",
        "A[2]=  1.000  b[2]= 0.000  c[2]=  -1.500  d[2]=  -0.500",
        " При x =   1.50 значение функции =   0.688 значение производной =-1.125",
        " При x =   0.50 значение функции =   0.688 значение производной = 1.125"}},
      {"unequal steps: each row uses its own interval's step",
       {0, 1, 3},
       {0, 1, 0},
       {"A[1]=  0.000  b[1]= 1.250  c[1]=   0.000  d[1]=  -0.250",
        "A[2]=  1.000  b[2]= 0.500  c[2]=  -0.750  d[2]=   0.125",
        " При x =   0.50 значение функции =   0.594 значение производной = 1.063",
        " При x =   2.00 значение функции =   0.875 значение производной =-0.625"}},
  };
  for (const SectionCase& c : cases) {
    Table table(c.X, c.F);
    const size_t intervals = c.X.size() - 1;
    std::string expected;
    for (size_t r = 0; r < intervals; ++r) expected += cp866(c.rows[r]) + "\r\n";
    expected += lines({"", MIDPOINT_HEADING, ""});
    for (size_t r = intervals; r < c.rows.size(); ++r) expected += cp866(c.rows[r]) + "\r\n";
    EXPECT_EQ(build(table), expected) << c.what;
    EXPECT_EQ(table.c[1].value(), 0) << c.what;
  }
}

// With fewer than two nodes only the start step runs: c[1] = 0, the rest of c is untouched, and
// only the midpoint heading is written.
TEST(BuildSpline, NoIntervals) {
  for (int count : {0, 1}) {
    Table table(std::vector<long double>(count, 3.0L), std::vector<long double>(count, 4.0L));
    EXPECT_EQ(build(table), lines({"", MIDPOINT_HEADING, ""})) << count << " nodes";
    EXPECT_EQ(table.c[1].value(), 0);
    EXPECT_EQ(table.c[0].value(), store(Table::GARBAGE).value());
    EXPECT_EQ(table.c[2].value(), store(Table::GARBAGE).value());
  }
}

// The natural end at X[n] is the value 0, not an array entry: with n = 100 the arrays end at
// index 100. A spline through 101 nodes of a parabola stays close to it in the middle.
TEST(BuildSpline, HundredIntervals) {
  std::vector<long double> xs, fs;
  for (int k = 0; k < MAX_NODES; ++k) {
    xs.push_back(k);
    fs.push_back(static_cast<long double>(k) * k);
  }
  Table table(xs, fs);
  std::string text = build(table);
  EXPECT_NE(text.find("A[100]= 9801.000  b[100]="), std::string::npos);
  EXPECT_NE(text.find(cp866(" При x =  99.50")), std::string::npos);
  EXPECT_NEAR(static_cast<double>(table.c[50].value()), 1.0, 1e-9);  // half of S'' = 2
}

struct EvalCase {
  long double x;
  long double value;
  long double derivative;
};

void check_eval(Table& table, std::initializer_list<EvalCase> cases) {
  build(table);
  for (const EvalCase& c : cases) {
    Real S = store(99);
    Real D = store(99);
    eval_spline(table.n, table.X, table.F, table.c, store(c.x), S, D);
    EXPECT_EQ(S.value(), c.value) << "value at " << static_cast<double>(c.x);
    EXPECT_EQ(D.value(), c.derivative) << "derivative at " << static_cast<double>(c.x);
  }
}

// Every number here is exact in storage precision, so the results are exact too.
TEST(EvalSpline, ThreeNodes) {
  Table table({0, 1, 2}, {0, 1, 0});
  check_eval(table, {
                        {0.5L, 0.6875L, 1.125L},
                        {1.5L, 0.6875L, -1.125L},
                        {0, 0, 1.5L},       // X[0]: interval 1 at t = 0
                        {1, 1, 0},          // the inner node closes interval 1
                        {2, 0, -1.5L},      // X[n], with 0 for the end coefficient
                        {-1, -1, 0},        // below X[0]: interval 1 extrapolated
                        {3, -1, 0},         // beyond X[n]: interval n extrapolated
                        {2.25L, -0.3671875L, -1.40625L},
                    });
}

TEST(EvalSpline, TwoNodesGiveTheStraightLine) {
  Table table({1, 3}, {2, 6});
  check_eval(table, {{2, 4, 2}, {5, 10, 2}, {0, 0, 2}, {1, 2, 2}, {3, 6, 2}});
}

TEST(EvalSpline, UnequalSteps) {
  Table table({0, 1, 3}, {0, 1, 0});
  check_eval(table, {{0.5L, 0.59375L, 1.0625L}, {2, 0.875L, -0.625L}, {3, 0, -1}});
}

// Nodes out of increasing order are not detected: the search stops at the first node that is
// not below x, or at X[n]. With X = 2, 1, 0, x = 1.5 lies beyond X[1] and so falls to interval 2
// (1 - 1.5 t^2 - 0.5 t^3 at t = 0.5), not to the mirror image's value 0.6875 of interval 1;
// interval 1 (-1.5 t + 0.5 t^3) serves only x <= X[1].
TEST(EvalSpline, DescendingNodesUseTheIntervalTheSearchFinds) {
  Table table({2, 1, 0}, {0, 1, 0});
  check_eval(table, {
                        {1.5L, 0.5625L, -1.875L},
                        {2, -1, -4.5L},    // even X[0] itself: interval 2 at t = 1
                        {3, -9, -12},      // interval 2 at t = 2
                        {0.5L, 0.5625L, 1.875L},  // x <= X[1]: interval 1 at t = -1.5
                    });
}

// With the terms kept between calls (the interval guessed and stepped to, each interval's terms
// worked out once) every value and derivative is the one of a call without them, bit for bit, on
// tables of 2, 3, 4 and 101 nodes: every node, just below and above it, beyond both ends and
// random points between, twice over (the second time from the kept terms) and again from guesses
// far off; X[0] above X[1] still counts as ascending (only X[1..n] are searched). A node below
// its left neighbour makes the search go node by node, with the same results.
TEST(EvalSpline, KeptTermsGiveTheBitsOfEveryCallAlone) {
  struct Nodes {
    std::vector<long double> xs;
    bool ascending;
  };
  std::vector<Nodes> tables = {{{0, 1}, true},           {{1, 3, 4}, true},
                               {{0, 0.5L, 2, 2.25L}, true}, {{5, 1, 2, 3}, true},
                               {{2, 1, 0}, false},       {{0, 1, 3, 2, 4}, false}};
  std::vector<long double> many(MAX_NODES);
  for (int k = 0; k < MAX_NODES; ++k) many[k] = k * 0.25L + (k % 3) * 0.0625L;
  tables.push_back({many, true});
  std::mt19937 random(28);
  for (const Nodes& nodes : tables) {
    const std::vector<long double>& xs = nodes.xs;
    std::vector<long double> fs;
    for (size_t k = 0; k < xs.size(); ++k) fs.push_back(std::sin(static_cast<double>(k)) * 4);
    Table table(xs, fs);
    build(table);
    EvalTerms terms;
    prepare_eval(terms, table.n, table.X);
    EXPECT_EQ(terms.ascending, nodes.ascending) << "n = " << table.n;
    std::vector<long double> points;
    for (long double x : xs) {
      points.insert(points.end(), {x, x - 1e-6L, x + 1e-6L, x - 0.01L, x + 0.01L});
    }
    std::uniform_real_distribution<double> between(static_cast<double>(xs.front()) - 2,
                                                   static_cast<double>(xs.back()) + 2);
    for (int k = 0; k < 500; ++k) points.push_back(between(random));
    // The guesses are only a start: from the last interval or the first for every point, the
    // steps still end at the interval of the search.
    EvalTerms high = terms;
    EvalTerms low = terms;
    for (int g = 0; g < EvalTerms::GUESSES; ++g) {
      high.guess[g] = table.n;
      low.guess[g] = 1;
    }
    for (EvalTerms* kept : {&terms, &terms, &high, &low}) {
      for (long double point : points) {
        Real x = store(point);
        Real S_alone, D_alone, S_kept, D_kept;
        eval_spline(table.n, table.X, table.F, table.c, x, S_alone, D_alone);
        eval_spline(table.n, table.X, table.F, table.c, x, S_kept, D_kept, kept);
        ASSERT_EQ(S_alone.value(), S_kept.value()) << "n = " << table.n << ", x = " << x.value();
        ASSERT_EQ(D_alone.value(), D_kept.value()) << "n = " << table.n << ", x = " << x.value();
      }
    }
  }
}

// A run that ends inside build_spline keeps the lines written before: the loader's lines, and no
// coefficient row (with n >= 2 every width divides in the sweep; with n = 1 d is 0/0 before the
// row is written).
struct FaultCase {
  const char* what;
  std::vector<long double> X, F;
  int code;
};

TEST(BuildSpline, FaultsEndTheRunBeforeAnyRow) {
  const FaultCase cases[] = {
      {"equal neighbouring abscissae", {0, 1, 1}, {0, 1, 2}, 200},
      {"equal neighbouring abscissae with equal values", {0, 1, 1}, {0, 1, 1}, 207},
      {"equal first abscissae", {0, 0, 1}, {0, 1, 2}, 200},
      {"equal first abscissae with equal values", {0, 0, 1}, {5, 5, 2}, 207},
      {"equal abscissae in the last interval", {0, 1, 2, 2}, {0, 1, 0, 3}, 200},
      {"zero pivot from abscissae going back", {0, 1, 0}, {0, 1, 0}, 200},
      {"two equal nodes (n = 1): d is 0/0", {1, 1}, {2, 3}, 207},
      {"overflow of beta", {0, 0.001L, 0.002L}, {0, 1e38L, 0}, 205},
  };
  for (const FaultCase& c : cases) {
    const std::string results_path = make_temp_path();
    Table table(c.X, c.F);
    EXPECT_RUNTIME_ERROR(
        {
          OutputFile results;
          output_create(results, test_files(), results_path.data(), results_path.size(), InputFile());
          write_title_lines(results);
          for (int k = 0; k <= table.n; ++k) write_node_row(results, k, table.X[k], table.F[k]);
          write_coefficient_heading(results);
          Messages messages;
          ResultsRows rows(results, messages);
          build_spline(table.n, table.X, table.F, table.c, rows);
        },
        c.code);
    std::string expected = read_bytes(results_path);
    EXPECT_TRUE(expected.ends_with(cp866("            Коэффициенты сплайнов\r\n\r\n")))
        << c.what << ": " << expected;
    EXPECT_EQ(expected.find("A[1]"), std::string::npos) << c.what;
    unlink(results_path.c_str());
  }
}

}  // namespace
