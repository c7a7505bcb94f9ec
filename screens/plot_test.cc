#include "screens/plot.h"
#include "task/run_task.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/console_headless.h"
#include "platform/text_file_memory.h"
#include "platform/graphics_memory.h"
#include "tests/test_support.h"

namespace {
using Nodes = ProblemData;

// The node table as loading stores it, and c as the spline's sweep computes it.
Nodes nodes(std::initializer_list<std::pair<long double, long double>> table) {
  Nodes result;
  result.n = -1;
  for (auto [x, f] : table) {
    ++result.n;
    result.X[result.n] = store(x);
    result.F[result.n] = store(f);
  }
  DiscardedRows discard;
  build_spline(result.n, result.X, result.F, result.c, discard);
  return result;
}

// The memory device, with the screen as it was right after the first line (the axis).
class AxisSnapshot : public MemoryGraphics {
 public:
  explicit AxisSnapshot(Console& console) : MemoryGraphics(console) {}
  std::vector<uint8_t> after_axis;

 protected:
  void screen_changed() override {
    if (lines().size() == 1 && after_axis.empty())
      after_axis.assign(pixels(), pixels() + GRAPHICS_WIDTH * GRAPHICS_HEIGHT);
  }
};

struct Plot {
  MemoryTextFiles files;  // no key is read, and never from the test's own standard input
  HeadlessConsole console{files};
  AxisSnapshot graphics{console};
  PlotValues values{};
  std::vector<DrawnLine> spline, derivative;

  explicit Plot(const Nodes& d) {
    plot_spline(graphics, d.n, d.X, d.F, d.c, values);
    for (const DrawnLine& line : graphics.lines()) {
      if (line.colour == 11) spline.push_back(line);
      if (line.colour == 5) derivative.push_back(line);
    }
  }
  // Columns of the pixels of a colour in a row.
  std::vector<int> columns_of(int colour, int row) const {
    std::vector<int> result;
    for (int x = 0; x < GRAPHICS_WIDTH; ++x)
      if (graphics.pixel(x, row) == colour) result.push_back(x);
    return result;
  }
  int count_of(int colour) const {
    int count = 0;
    for (int y = 0; y < GRAPHICS_HEIGHT; ++y) count += static_cast<int>(columns_of(colour, y).size());
    return count;
  }
};

TEST(PlotSpline, ThreeNodesOnTheSixHundredFortyScreen) {
  Plot plot(nodes({{0, 0}, {1, 1}, {2, 0}}));
  const PlotValues& v = plot.values;
  EXPECT_EQ(v.kx.value(), 288);
  EXPECT_EQ(v.fmax.value(), 1);
  EXPECT_EQ(v.ky.value(), 319);
  EXPECT_EQ(v.dx.value(), store(Extended(2) / 608).value());
  EXPECT_EQ(v.steps_of_spline, 608);
  EXPECT_EQ(v.steps_of_derivative, 608);

  const auto& lines = plot.graphics.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].x1, 31);
  EXPECT_EQ(lines[0].y1, 140);
  EXPECT_EQ(lines[0].x2, 608);
  EXPECT_EQ(lines[0].y2, 140);
  EXPECT_EQ(lines[0].colour, 15);
  EXPECT_TRUE(lines[0].thick);

  ASSERT_EQ(plot.spline.size(), 608u);  // every step ends on or before column 608
  EXPECT_EQ(plot.spline.front().x1, 31);
  EXPECT_EQ(plot.spline.front().y1, 140);
  EXPECT_EQ(plot.spline.back().x2, 607);
  EXPECT_EQ(plot.spline.back().y2, 140);
  for (size_t i = 1; i < plot.spline.size(); ++i) {  // a chain: each starts where one ended
    ASSERT_EQ(plot.spline[i].x1, plot.spline[i - 1].x2);
    ASSERT_EQ(plot.spline[i].y1, plot.spline[i - 1].y2);
  }
  for (const DrawnLine& line : plot.spline) EXPECT_FALSE(line.thick);

  EXPECT_EQ(plot.graphics.pixel(175, 359), 11);  // x = 0.5, value 0.6875
  // The node value 1 at x = 1: the flat bottom of the arc on row 459, centred on column 319.
  std::vector<int> lowest = plot.columns_of(11, 459);
  ASSERT_FALSE(lowest.empty());
  EXPECT_EQ(lowest.back() - lowest.front() + 1, static_cast<int>(lowest.size()));
  EXPECT_EQ((lowest.front() + lowest.back()) / 2, 319);
  EXPECT_LE(lowest.size(), 30u);
  for (int y = 460; y < GRAPHICS_HEIGHT; ++y) EXPECT_TRUE(plot.columns_of(11, y).empty()) << y;

  // The derivative (1.5 at x = 0, row 618) shows only around x = 1, where it crosses the axis.
  EXPECT_EQ(plot.graphics.pixel(319, 140), 5);
  EXPECT_GT(plot.count_of(5), 200);
  for (int y = 0; y < GRAPHICS_HEIGHT; ++y)
    for (int x : plot.columns_of(5, y)) {
      EXPECT_GE(x, 180);
      EXPECT_LE(x, 372);
    }
  EXPECT_EQ(plot.graphics.background_colour(), 7);
}

TEST(PlotSpline, TheAxisIsThreeRowsOfWhiteFromColumn31To608) {
  Plot plot(nodes({{0, 0}, {1, 1}, {2, 0}}));
  const std::vector<uint8_t>& screen = plot.graphics.after_axis;
  ASSERT_EQ(screen.size(), size_t{GRAPHICS_WIDTH * GRAPHICS_HEIGHT});
  for (int y = 0; y < GRAPHICS_HEIGHT; ++y)
    for (int x = 0; x < GRAPHICS_WIDTH; ++x) {
      bool on_axis = y >= 139 && y <= 141 && x >= 31 && x <= 608;
      ASSERT_EQ(screen[y * GRAPHICS_WIDTH + x], on_axis ? 15 : 0) << x << "," << y;
    }
}

// Where the value of largest magnitude lies and which side of the axis the others take.
TEST(PlotSpline, TheSignOfFmaxDecidesTheSideOfTheAxis) {
  struct Case {
    const char* name;
    Nodes data;
    long double fmax, ky;
    long long first_row;  // of the spline, at X[0]
  };
  const Case cases[] = {
      {"positive", nodes({{0, 0.25}, {1, 1}, {2, 0}}), 1, 319, 140 + 80},
      {"negative", nodes({{0, 0.25}, {1, -1}, {2, 0}}), -1, -319, 140 - 80},
      {"opposite signs, the first wins", nodes({{0, 2}, {1, 1}, {2, 0.5}, {3, -2}}), 2, 159.5,
       459},
      {"opposite signs, the first wins (negative)", nodes({{0, -2}, {1, 1}, {2, 0.5}, {3, 2}}), -2,
       -159.5, 459},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot(c.data);
    EXPECT_EQ(plot.values.fmax.value(), c.fmax);
    EXPECT_EQ(plot.values.ky.value(), c.ky);
    ASSERT_FALSE(plot.spline.empty());
    EXPECT_EQ(plot.spline.front().y1, c.first_row);
  }
  // A negative fmax mirrors the values: the same curve as its positive twin.
  Plot up(nodes({{0, 0}, {1, 1}, {2, 0}}));
  Plot down(nodes({{0, 0}, {1, -1}, {2, 0}}));
  EXPECT_EQ(down.values.ky.value(), -319);
  EXPECT_EQ(down.graphics.pixel(175, 359), 11);
  for (int y = 0; y < GRAPHICS_HEIGHT; ++y) EXPECT_EQ(up.columns_of(11, y), down.columns_of(11, y));
}

TEST(PlotSpline, TwoNodesGiveAStraightLineAndAFlatDerivative) {
  Plot plot(nodes({{1, 2}, {3, 6}}));
  EXPECT_EQ(plot.values.kx.value(), 288);
  EXPECT_EQ(plot.values.ky.value(), store(Extended(319) / 6).value());
  ASSERT_FALSE(plot.derivative.empty());
  for (const DrawnLine& line : plot.derivative) {
    EXPECT_EQ(line.y1, 140 + 106);  // Round(2 * 319/6)
    EXPECT_EQ(line.y2, 140 + 106);
  }
  EXPECT_EQ(plot.spline.front().y1, 140 + 106);
  EXPECT_EQ(plot.spline.back().y2, 140 + 319);
}

// Data that give no step, or no scale: the stage ends in order with the axis alone or the
// curves on the axis.
TEST(PlotSpline, DegenerateRangesEndInOrder) {
  Plot descending(nodes({{2, 0}, {1, 1}, {0, 0}}));
  EXPECT_LT(descending.values.kx.value(), 0);
  EXPECT_LT(descending.values.dx.value(), 0);
  EXPECT_EQ(descending.values.steps_of_spline, 0);
  EXPECT_EQ(descending.values.steps_of_derivative, 0);
  EXPECT_EQ(descending.graphics.lines().size(), 1u);  // the axis only

  Plot closed(nodes({{0, 0}, {1, 1}, {3, 2}, {0, 0}}));  // X[n] = X[0]
  EXPECT_EQ(closed.values.kx.value(), 0);
  EXPECT_EQ(closed.values.steps_of_spline, 0);
  EXPECT_EQ(closed.graphics.lines().size(), 1u);

  Plot flat(nodes({{0, 0}, {1, 0}, {2, 0}}));  // every value 0
  EXPECT_EQ(flat.values.ky.value(), 0);
  EXPECT_EQ(flat.values.steps_of_spline, 608);
  EXPECT_EQ(flat.values.steps_of_derivative, 608);
  for (const DrawnLine& line : flat.graphics.lines()) {
    EXPECT_EQ(line.y1, 140);
    EXPECT_EQ(line.y2, 140);
  }
}

// Rows beyond 16 and 32 bits are kept wide: a segment far below the screen shows nothing, where
// a coordinate cut to 16 or 32 bits would have put it on the screen.
TEST(PlotSpline, CoordinatesBeyondSixteenAndThirtyTwoBitsAreClippedNotWrapped) {
  struct Case {
    const char* name;
    long double x1;  // nodes (0, 0), (x1, 1): derivative 1/x1, its row 140 + 319/x1
    long long modulus;  // rows cut to this many values would fold onto the screen
  };
  const Case cases[] = {
      {"beyond 16 bits", 319.0L / (5 * 65536.0L + 160), 1LL << 16},
      {"beyond 32 bits", 319.0L / (5 * 4294967296.0L + 160), 1LL << 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot(nodes({{0, 0}, {c.x1, 1}}));
    ASSERT_GE(plot.values.steps_of_derivative, 608);
    for (const DrawnLine& line : plot.derivative) {
      EXPECT_GT(line.y1, c.modulus);  // the row the device was given, kept wide
      long long folded = line.y1 % c.modulus;  // where a cut coordinate would have drawn it
      EXPECT_TRUE(folded >= 0 && folded < GRAPHICS_HEIGHT) << folded;
    }
    EXPECT_EQ(plot.count_of(5), 0);  // and nothing of the derivative is on the screen
    EXPECT_EQ(plot.graphics.pixel(31, 140), 11);  // the straight line to (607, 459) stays
    EXPECT_EQ(plot.graphics.pixel(607, 459), 11);
  }
}

// A node range tiny against its abscissae: x + dx rounds back to x (or moves by whole units of
// the last place). Each pass still ends.
TEST(PlotSpline, StepsTooSmallToMoveEndThePass) {
  const long double base = 1048576;  // 2^20: one unit in the last place is 2^-19
  Plot still(nodes({{base, 0}, {base + 1.0L / 4096, 1}}));
  EXPECT_EQ(still.values.steps_of_spline, 0);
  EXPECT_EQ(still.values.steps_of_derivative, 0);

  Plot coarse(nodes({{base, 0}, {base + 1.0L / 1024, 1}}));  // dx is 0.84 units: moves 1
  EXPECT_EQ(coarse.values.steps_of_spline, 512);
  EXPECT_EQ(coarse.spline.back().x2, 607);
}
}  // namespace
