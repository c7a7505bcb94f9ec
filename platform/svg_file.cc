#include "platform/svg_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/picture_file.h"
#include "platform/wide_integer.h"

namespace {
using Wide = Signed128;  // exact room for products of two 64-bit coordinates

constexpr long long COORDINATE_BOUND = 1LL << 62;  // as in raster_line
constexpr long long CUT_MARGIN = 1000;             // pixels kept around the picture

// A value num / den with den > 0.
struct Fraction {
  Wide num, den;
};

bool less(const Fraction& a, const Fraction& b) { return a.num * b.den < b.num * a.den; }

struct Box {
  long long left, top, right, bottom;
};

// The part of the segment within the box, as the parameters t0 <= t1 of its ends along it
// (0 the first end, 1 the second); false when no point of it lies in the box (Liang-Barsky in
// exact arithmetic).
bool cut_to_box(Wide x1, Wide y1, Wide dx, Wide dy, const Box& box, Fraction& t0, Fraction& t1) {
  const Wide p[4] = {-dx, dx, -dy, dy};
  const Wide q[4] = {x1 - box.left, box.right - x1, y1 - box.top, box.bottom - y1};
  t0 = {0, 1};
  t1 = {1, 1};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;  // parallel to this edge, outside it
      continue;
    }
    if (p[k] < 0) {  // coming in over this edge
      Fraction t{-q[k], -p[k]};
      if (less(t1, t)) return false;
      if (less(t0, t)) t0 = t;
    } else {  // going out over it
      Fraction t{q[k], p[k]};
      if (less(t, t0)) return false;
      if (less(t, t1)) t1 = t;
    }
  }
  return true;
}

// Appends the pixel centre start + t * delta + 1/2 in decimals, rounded to thousandths (halves
// up), without trailing zeros. The value lies within the box, so the whole part is small.
void append_coordinate(std::string& out, Wide start, Wide delta, const Fraction& t) {
  Wide num = start * t.den + t.num * delta;
  Wide whole = num / t.den;
  Wide rest = num % t.den;
  if (rest < 0) {
    rest += t.den;
    whole -= 1;
  }
  // thousandths of rest / den + 1/2, rounded: between 500 and 1500
  Wide thousandths = ((1000 * rest + 500 * t.den) * 2 + t.den) / (2 * t.den);
  long long value = static_cast<long long>(whole * 1000 + thousandths);
  if (value < 0) {
    out += '-';
    value = -value;
  }
  out += std::to_string(value / 1000);
  long long fraction = value % 1000;
  if (fraction == 0) return;
  char digits[5];
  std::snprintf(digits, sizeof digits, ".%03lld", fraction);
  std::string text = digits;
  while (text.back() == '0') text.pop_back();
  out += text;
}

std::string colour_text(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

long long held(long long v) {
  // cppcheck-suppress knownConditionTrueFalse ; cppcheck misreads the nested condition
  return v > COORDINATE_BOUND ? COORDINATE_BOUND : v < -COORDINATE_BOUND ? -COORDINATE_BOUND : v;
}

std::string svg_document(const std::vector<SvgSegment>& segments, int width, int height,
                         Rgb background) {
  std::string size =
      "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" " + size + " viewBox=\"0 0 " +
         std::to_string(width) + " " + std::to_string(height) +
         "\" shape-rendering=\"crispEdges\">\n";
  out += "<rect x=\"0\" y=\"0\" " + size + " fill=\"" + colour_text(background) + "\"/>\n";
  const Box box{-CUT_MARGIN, -CUT_MARGIN, width + CUT_MARGIN, height + CUT_MARGIN};
  for (const SvgSegment& s : segments) {
    Wide x1 = held(s.x1), y1 = held(s.y1);
    Wide dx = held(s.x2) - x1, dy = held(s.y2) - y1;
    Fraction t0, t1;
    if (!cut_to_box(x1, y1, dx, dy, box, t0, t1)) continue;
    out += "<line x1=\"";
    append_coordinate(out, x1, dx, t0);
    out += "\" y1=\"";
    append_coordinate(out, y1, dy, t0);
    out += "\" x2=\"";
    append_coordinate(out, x1, dx, t1);
    out += "\" y2=\"";
    append_coordinate(out, y1, dy, t1);
    out += "\" stroke=\"";
    out += colour_text(s.colour == 0 ? background : STANDARD_PALETTE[s.colour]);
    out += s.thick ? "\" stroke-width=\"3\"" : "\" stroke-width=\"1\"";
    out += " stroke-linecap=\"square\"/>\n";
  }
  out += "</svg>\n";
  return out;
}
}  // namespace

int write_svg_picture(const std::string& path, const std::vector<SvgSegment>& segments, int width,
                      int height, Rgb background) {
  if (width <= 0 || height <= 0) return EINVAL;
  for (const SvgSegment& s : segments)
    if (s.colour < 0 || s.colour > 15) return EINVAL;
  const std::string document = svg_document(segments, width, height, background);
  return write_picture_file(path, [&](std::FILE* file) {
    return std::fwrite(document.data(), 1, document.size(), file) == document.size();
  });
}
