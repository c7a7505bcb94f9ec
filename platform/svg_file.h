// Pictures of the graphics screen as SVG files: the lines drawn, in order, as vector lines over
// the background. A picture that cannot be written gives the errno and leaves no file behind.
#pragma once

#include <string>
#include <vector>

#include "platform/raster.h"

// One line as it was drawn: ends in screen pixels (any 64-bit values), the colour index 0..15
// (0 shows the background colour, as on the screen), 3 pixels wide or 1.
struct SvgSegment {
  long long x1, y1, x2, y2;
  int colour;
  bool thick;
};

// Writes an SVG 1.1 document of width x height pixels to path through write_picture_file: a
// rectangle of the background colour, then one line per segment in the given order, its colour
// from STANDARD_PALETTE, its ends at the centres of their pixels, square caps. Ends beyond
// +-2^62 are first held there (as the screen's rasterization does); each segment is then cut
// exactly along its line to the part within 1000 pixels around the picture, and a segment with
// no such part is left out. The same segments give the same bytes (ASCII, one element a line).
// 0, or the errno: EINVAL (nothing written) for a colour outside 0..15 or an empty picture.
int write_svg_picture(const std::string& path, const std::vector<SvgSegment>& segments, int width,
                      int height, Rgb background);
