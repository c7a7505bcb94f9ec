#include "platform/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {
using Pixels = std::set<std::pair<long long, long long>>;

struct Screen {
  int width, height;
  std::vector<uint8_t> memory;
  Screen(int w, int h) : width(w), height(h), memory(static_cast<size_t>(w) * h, 0) {}
  Canvas canvas() { return Canvas{memory.data(), width, height}; }
  int at(int x, int y) const { return memory[static_cast<size_t>(y) * width + x]; }
  Pixels lit() const {
    Pixels result;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) != 0) result.insert({x, y});
    return result;
  }
};

Pixels draw(long long x1, long long y1, long long x2, long long y2, bool thick = false,
            uint16_t pattern = 0xFFFF) {
  Screen screen(640, 480);
  raster_line(screen.canvas(), x1, y1, x2, y2, Pen{9, thick, pattern});
  return screen.lit();
}

// A small deterministic generator, so that a failing case can be repeated.
struct Lcg {
  uint64_t state;
  long long in(long long low, long long high) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return low + static_cast<long long>((state >> 33) % static_cast<uint64_t>(high - low + 1));
  }
};

TEST(RasterLine, ShortLinesHaveTheNearestPixelOfEachColumnOrRow) {
  struct Case {
    long long x1, y1, x2, y2;
    Pixels expected;
  };
  const Case cases[] = {
      {5, 7, 5, 7, {{5, 7}}},
      {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {4, 1, 4, 4, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      // slope 1/4: the half at column 2 goes down
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      // steep, slope 3: one pixel per row
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw(c.x1, c.y1, c.x2, c.y2), c.expected)
        << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST(RasterLine, EitherEndFirstGivesTheSamePixels) {
  Lcg random{1};
  for (int i = 0; i < 300; ++i) {
    long long x1 = random.in(-50, 700), y1 = random.in(-50, 530);
    long long x2 = random.in(-50, 700), y2 = random.in(-50, 530);
    bool thick = i % 2 == 1;
    ASSERT_EQ(draw(x1, y1, x2, y2, thick), draw(x2, y2, x1, y1, thick))
        << x1 << "," << y1 << " - " << x2 << "," << y2;
  }
}

TEST(RasterLine, ThickLinesAddTheRowsOrColumnsBesideAndNothingAtTheEnds) {
  Pixels axis = draw(31, 140, 608, 140, true);
  EXPECT_EQ(axis.size(), 3u * 578u);
  for (int x = 31; x <= 608; ++x)
    for (int y = 139; y <= 141; ++y) EXPECT_TRUE(axis.count({x, y})) << x << "," << y;

  Pixels vertical = draw(100, 10, 100, 20, true);
  EXPECT_EQ(vertical.size(), 3u * 11u);
  EXPECT_TRUE(vertical.count({99, 10}) && vertical.count({101, 20}));

  // Mostly horizontal: the neighbours are the rows above and below, not columns.
  Pixels shallow = draw(10, 10, 20, 13, true);
  EXPECT_EQ(shallow, [] {
    Pixels all;
    for (long long dy : {-1, 0, 1})
      for (auto p : draw(10, 10 + dy, 20, 13 + dy)) all.insert(p);
    return all;
  }());
  EXPECT_FALSE(shallow.count({9, 10}));
  EXPECT_FALSE(shallow.count({21, 13}));
}

TEST(RasterLine, PatternsLeaveOutTheirZeroBits) {
  Pixels dotted = draw(0, 5, 15, 5, false, 0xCCCC);  // 1100 1100 ...
  Pixels expected;
  for (long long x : {0, 1, 4, 5, 8, 9, 12, 13}) expected.insert({x, 5});
  EXPECT_EQ(dotted, expected);
}

// Clipping at the edges leaves exactly the pixels that a larger screen shows in that place.
TEST(RasterLine, ClippedLinesMatchTheSameLineOnALargerScreen) {
  constexpr int SHIFT = 800;
  Lcg random{7};
  Screen large(640 + 2 * SHIFT + 800, 480 + 2 * SHIFT + 800);
  for (int i = 0; i < 400; ++i) {
    long long x1 = random.in(-700, 1400), y1 = random.in(-700, 1200);
    long long x2 = random.in(-700, 1400), y2 = random.in(-700, 1200);
    bool thick = i % 3 == 0;
    raster_line(large.canvas(), x1 + SHIFT, y1 + SHIFT, x2 + SHIFT, y2 + SHIFT, Pen{9, thick});
    Pixels expected;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (large.at(x + SHIFT, y + SHIFT) != 0) expected.insert({x, y});
    raster_line(large.canvas(), x1 + SHIFT, y1 + SHIFT, x2 + SHIFT, y2 + SHIFT, Pen{0, thick});
    ASSERT_EQ(draw(x1, y1, x2, y2, thick), expected)
        << x1 << "," << y1 << " - " << x2 << "," << y2 << (thick ? " thick" : "");
  }
}

TEST(RasterLine, FarEndsAreNeitherWrappedNorMisplaced) {
  // Rows that a 16-bit or a 32-bit coordinate would fold onto row 100.
  EXPECT_TRUE(draw(10, 65536 + 100, 600, 65536 + 100).empty());
  EXPECT_TRUE(draw(10, (1LL << 32) + 100, 600, (1LL << 32) + 100, true).empty());
  EXPECT_TRUE(draw(-(1LL << 40), 100, -(1LL << 40) + 5, 100).empty());

  // A row across the whole screen from ends far outside it.
  Pixels row;
  for (long long x = 0; x < 640; ++x) row.insert({x, 100});
  EXPECT_EQ(draw(-(1LL << 40), 100, 1LL << 40, 100), row);
  EXPECT_EQ(draw(-4000000000000000000LL, 100, 4000000000000000000LL, 100), row);

  // A steep segment of the plot whose far end is beyond any range: one pixel per row from
  // row 140 down, in the two columns it spans.
  Pixels steep = draw(300, 140, 301, 4000000000000000000LL);
  EXPECT_EQ(steep.size(), 480u - 140u);
  for (auto [x, y] : steep) {
    EXPECT_GE(y, 140);
    EXPECT_TRUE(x == 300 || x == 301) << x << "," << y;
  }

  // The diagonal through the corner, from ends 10^15 away: within a pixel of x = y.
  Pixels diagonal = draw(-1000000000000000LL, -1000000000000000LL, 1000000000000000LL,
                         1000000000000000LL);
  EXPECT_GE(diagonal.size(), 480u);
  for (auto [x, y] : diagonal) EXPECT_LE(std::llabs(x - y), 1) << x << "," << y;
}
}  // namespace
