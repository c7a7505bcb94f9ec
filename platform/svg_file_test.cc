#include "platform/svg_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/raster.h"
#include "platform/wide_integer.h"
#include "tests/test_support.h"

namespace {
// A wide integer as a long double, to measure distances with.
long double approximately(Signed128 v) {
  const bool negative = v < 0;
  const Signed128 m = negative ? -v : v;
  const long double r = std::ldexp(static_cast<long double>(static_cast<uint64_t>(m >> 64)), 64) +
                        static_cast<long double>(static_cast<uint64_t>(m));
  return negative ? -r : r;
}

// One element of the document: its name ("?xml", "svg", "rect", "line", "/svg") and attributes.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  double number(const std::string& key) const { return std::stod(attributes.at(key)); }
};

// Reads a document written one element a line: "<name key="value" ...>" or ".../>".
std::vector<Element> parse(const std::string& text) {
  std::vector<Element> elements;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "the last line has no line end";
    if (end == std::string::npos) break;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    EXPECT_TRUE(line.size() >= 3 && line.front() == '<' && line.back() == '>') << line;
    Element element;
    size_t at = 1;
    while (at < line.size() && line[at] != ' ' && line[at] != '>' && line[at] != '/') ++at;
    if (line[1] == '/') at = line.find('>');
    element.name = line.substr(1, at - 1);
    for (;;) {
      size_t equals = line.find("=\"", at);
      if (equals == std::string::npos) break;
      size_t close = line.find('"', equals + 2);
      std::string key = line.substr(at + 1, equals - at - 1);
      EXPECT_EQ(element.attributes.count(key), 0u) << key << " twice in " << line;
      element.attributes[key] = line.substr(equals + 2, close - equals - 2);
      at = close + 1;
    }
    elements.push_back(element);
  }
  return elements;
}

struct Picture {
  std::string path = make_temp_path();  // in the tests' temporary folder, on Windows too
  ~Picture() { remove_file(path); }
  std::string bytes() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The lines of the document written for the segments, after its frame was checked.
std::vector<Element> drawn_lines(const std::vector<SvgSegment>& segments, Rgb background = {}) {
  Picture picture;
  EXPECT_EQ(write_svg_picture(picture.path, segments, 640, 480, background), 0);
  std::vector<Element> elements = parse(picture.bytes());
  EXPECT_GE(elements.size(), 4u);
  if (elements.size() < 4) return {};
  EXPECT_EQ(elements[1].name, "svg");
  EXPECT_EQ(elements[2].name, "rect");
  EXPECT_EQ(elements.back().name, "/svg");
  return std::vector<Element>(elements.begin() + 3, elements.end() - 1);
}

std::string hex(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

TEST(SvgPicture, TheDocumentIsTheScreenWithItsBackground) {
  Picture picture;
  const Rgb background = STANDARD_PALETTE[1];
  ASSERT_EQ(write_svg_picture(picture.path, {{0, 0, 639, 479, 14, false}}, 640, 480, background),
            0);
  const std::string bytes = picture.bytes();
  for (unsigned char c : bytes) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  std::vector<Element> elements = parse(bytes);
  ASSERT_EQ(elements.size(), 5u);
  EXPECT_EQ(elements[0].name, "?xml");
  EXPECT_EQ(elements[0].attributes.at("version"), "1.0");
  const Element& svg = elements[1];
  EXPECT_EQ(svg.name, "svg");
  EXPECT_EQ(svg.attributes.at("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(svg.attributes.at("version"), "1.1");
  EXPECT_EQ(svg.attributes.at("width"), "640");
  EXPECT_EQ(svg.attributes.at("height"), "480");
  EXPECT_EQ(svg.attributes.at("viewBox"), "0 0 640 480");
  const Element& rect = elements[2];
  EXPECT_EQ(rect.name, "rect");
  EXPECT_EQ(rect.attributes,
            (std::map<std::string, std::string>{
                {"x", "0"}, {"y", "0"}, {"width", "640"}, {"height", "480"}, {"fill", "#0000aa"}}));
  EXPECT_EQ(elements[3].name, "line");
  EXPECT_EQ(elements[4].name, "/svg");

  // The same segments, the same bytes.
  Picture again;
  ASSERT_EQ(write_svg_picture(again.path, {{0, 0, 639, 479, 14, false}}, 640, 480, background), 0);
  EXPECT_EQ(again.bytes(), bytes);
}

TEST(SvgPicture, SegmentsOnTheScreenAreLinesBetweenPixelCentresInDrawOrder) {
  const Rgb background = STANDARD_PALETTE[7];
  struct Case {
    SvgSegment segment;
    const char *x1, *y1, *x2, *y2;
    std::string stroke, width;
  };
  const std::vector<Case> cases = {
      {{0, 0, 639, 479, 11, false}, "0.5", "0.5", "639.5", "479.5", hex(STANDARD_PALETTE[11]), "1"},
      {{31, 140, 608, 140, 15, true}, "31.5", "140.5", "608.5", "140.5", "#ffffff", "3"},
      {{5, 7, 5, 7, 4, false}, "5.5", "7.5", "5.5", "7.5", hex(STANDARD_PALETTE[4]), "1"},
      // colour 0 shows the background, as on the screen
      {{639, 0, 0, 479, 0, false}, "639.5", "0.5", "0.5", "479.5", hex(background), "1"},
      {{-20, 300, 700, 300, 9, false},
       "-19.5",
       "300.5",
       "700.5",
       "300.5",
       hex(STANDARD_PALETTE[9]),
       "1"},
  };
  std::vector<SvgSegment> segments;
  segments.reserve(cases.size());
  for (const Case& c : cases) segments.push_back(c.segment);
  std::vector<Element> lines = drawn_lines(segments, background);
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    EXPECT_EQ(lines[i].attributes,
              (std::map<std::string, std::string>{{"x1", c.x1},
                                                  {"y1", c.y1},
                                                  {"x2", c.x2},
                                                  {"y2", c.y2},
                                                  {"stroke", c.stroke},
                                                  {"stroke-width", c.width},
                                                  {"stroke-linecap", "square"}}));
  }
}

// Far ends are cut where the line crosses the box 1000 pixels around the screen (pixel centres
// -999.5 to 1640.5 across, -999.5 to 1480.5 down), in exact arithmetic, rounded to thousandths.
TEST(SvgPicture, FarSegmentsAreCutAlongTheirLine) {
  constexpr long long FAR = 4000000000000000000LL;
  struct Case {
    SvgSegment segment;
    const char *x1, *y1, *x2, *y2;
  };
  const Case cases[] = {
      {{-FAR, 100, FAR, 100, 1, false}, "-999.5", "100.5", "1640.5", "100.5"},
      {{FAR, 100, -FAR, 100, 1, false}, "1640.5", "100.5", "-999.5", "100.5"},
      {{320, 240, 320, -FAR, 1, false}, "320.5", "240.5", "320.5", "-999.5"},
      // y = 7x / 3000 leaves at x = 1640: y = 3.826666...
      {{0, 0, 3000, 7, 1, false}, "0.5", "0.5", "1640.5", "4.327"},
      {{0, 0, -3000, -7, 1, false}, "0.5", "0.5", "-999.5", "-1.833"},
      {{0, 0, -3000, -8, 1, false}, "0.5", "0.5", "-999.5", "-2.167"},
      // beyond +-2^62 the ends are held there, as on the screen: no overflow on the way, and the
      // second line runs as from (-2^62, -2^62), along the diagonal
      {{LLONG_MIN, LLONG_MIN, LLONG_MAX, LLONG_MAX, 1, false},
       "-999.5",
       "-999.5",
       "1480.5",
       "1480.5"},
      {{LLONG_MIN, -(1LL << 62), 1LL << 62, 1LL << 62, 1, false},
       "-999.5",
       "-999.5",
       "1480.5",
       "1480.5"},
      // through the corner of the box exactly: a point
      {{-2000, 0, 0, -2000, 1, false}, "-999.5", "-999.5", "-999.5", "-999.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.segment.x1 << " " << c.segment.y1 << " " << c.segment.x2
                                    << " " << c.segment.y2);
    std::vector<Element> lines = drawn_lines({c.segment});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].attributes.at("x1"), c.x1);
    EXPECT_EQ(lines[0].attributes.at("y1"), c.y1);
    EXPECT_EQ(lines[0].attributes.at("x2"), c.x2);
    EXPECT_EQ(lines[0].attributes.at("y2"), c.y2);
  }
}

// A coordinate of a line as a pixel (the centre's 0.5 taken off), in thousandths.
long long thousandths(const Element& line, const std::string& key) {
  return std::llround(line.number(key) * 1000) - 500;
}

TEST(SvgPicture, ACutLineKeepsItsDirection) {
  // Far ends in every direction, through points on and off the screen.
  struct Case {
    long long x1, y1, x2, y2;
  };
  const Case cases[] = {
      {320 - 3000000000000000000LL, 240 - 1000000000000000000LL, 320 + 3000000000000000000LL,
       240 + 1000000000000000000LL},
      {100, 50, 4000000000000000000LL, 1234567890123456789LL},
      {-3999999999999999999LL, 3999999999999999997LL, 600, 400},
      {-17, -4000000000000000000LL, 13, 4000000000000000000LL},
      {700, -4000000000000000000LL, 7, 3999999999999999999LL},
      {-4000000000000000000LL, 1, 4000000000000000000LL, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2);
    std::vector<Element> lines = drawn_lines({{c.x1, c.y1, c.x2, c.y2, 2, false}});
    ASSERT_EQ(lines.size(), 1u);
    const Signed128 dx = static_cast<Signed128>(c.x2) - c.x1;
    const Signed128 dy = static_cast<Signed128>(c.y2) - c.y1;
    // x dy - y dx is the same for every point of the line; the ends are far, the line is not.
    const Signed128 on_line =
        static_cast<Signed128>(c.x1) * c.y2 - static_cast<Signed128>(c.y1) * c.x2;
    const long double length = std::hypot(approximately(dx), approximately(dy));
    const long long ends[2][2] = {{thousandths(lines[0], "x1"), thousandths(lines[0], "y1")},
                                  {thousandths(lines[0], "x2"), thousandths(lines[0], "y2")}};
    const long long given[2][2] = {{c.x1, c.y1}, {c.x2, c.y2}};
    for (int end = 0; end < 2; ++end) {
      const long long x = ends[end][0], y = ends[end][1];
      SCOPED_TRACE(testing::Message() << "end " << end << ": " << x << " " << y);
      // On the line, within the rounding to thousandths.
      const Signed128 across = x * dy - y * dx - 1000 * on_line;
      EXPECT_LT(std::fabs(approximately(across) / 1000 / length), 0.001L);
      EXPECT_TRUE(x >= -1000000 && x <= 1640000 && y >= -1000000 && y <= 1480000);
      // A far end is cut on the box's edge, a near one kept.
      if (std::llabs(given[end][0]) < 5000 && std::llabs(given[end][1]) < 5000) {
        EXPECT_EQ(x, 1000 * given[end][0]);
        EXPECT_EQ(y, 1000 * given[end][1]);
      } else {
        EXPECT_TRUE(x == -1000000 || x == 1640000 || y == -1000000 || y == 1480000);
      }
    }
    // The same way along the line.
    EXPECT_GT(static_cast<long double>(ends[1][0] - ends[0][0]) * approximately(dx) +
                  static_cast<long double>(ends[1][1] - ends[0][1]) * approximately(dy),
              0);
  }
}

TEST(SvgPicture, SegmentsWhollyOutsideTheBoxAreLeftOut) {
  constexpr long long FAR = 4000000000000000000LL;
  const std::vector<SvgSegment> segments = {
      {-5000, 0, -2000, 100, 3, false},  // left of it
      {10, 1, 20, 2, 5, false},          // kept
      {-FAR, FAR, FAR, FAR, 3, true},    // far below, along it
      {-2100, 0, 0, -2100, 3, false},    // past the corner
      {FAR, -FAR, FAR, FAR, 3, false},   // far right, across it
      {1641, 1481, FAR, FAR, 3, false},  // from just outside the corner away
      {30, 40, 1641, 1481, 6, true},     // kept, cut on the way out
  };
  std::vector<Element> lines = drawn_lines(segments);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].attributes.at("stroke"), hex(STANDARD_PALETTE[5]));
  EXPECT_EQ(lines[1].attributes.at("stroke"), hex(STANDARD_PALETTE[6]));
  EXPECT_EQ(lines[1].attributes.at("stroke-width"), "3");
}

TEST(SvgPicture, ARefusedPictureWritesNothing) {
  Picture picture;
  std::ofstream(picture.path, std::ios::binary) << "old picture";
  struct Case {
    std::vector<SvgSegment> segments;
    int width, height;
  };
  const Case cases[] = {
      {{{0, 0, 1, 1, 16, false}}, 640, 480},
      {{{0, 0, 1, 1, 3, false}, {0, 0, 1, 1, -1, false}}, 640, 480},
      {{}, 0, 480},
      {{}, 640, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(write_svg_picture(picture.path, c.segments, c.width, c.height, {}), EINVAL);
  EXPECT_EQ(picture.bytes(), "old picture");
  EXPECT_EQ(write_svg_picture("/nonexistent-folder/plot.svg", {}, 640, 480, {}), ENOENT);
}
}  // namespace
