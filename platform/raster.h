// Line drawing into a screen of colour indices, shared by every graphics realization: solid or
// patterned lines 1 or 3 pixels wide, clipped at the screen's edges. It cannot fail.
#pragma once

#include <cstdint>

// The standard 16-colour set as red, green, blue.
struct Rgb {
  uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
extern const Rgb STANDARD_PALETTE[16];

// A screen of width x height colour indices, row after row from the top left corner.
struct Canvas {
  uint8_t* pixels;
  int width;
  int height;
};

struct Pen {
  uint8_t colour;
  bool thick;                // 3 pixels wide instead of 1
  uint16_t pattern = 0xFFFF;  // bit 15 first, one bit per pixel along the line; all ones: solid
};

// The pixels of the line from (x1, y1) to (x2, y2), both ends included, that lie on the canvas.
// The pixels are those of the whole line: a part beyond the edges is left out, never folded back.
// For coordinates within +-2^29 every pixel is exactly where the line's own rasterization puts it
// (for each column, or each row of a steep line, the nearest pixel; halves go down or right).
// Farther ends are first brought near the canvas along the line, exactly, to the nearest
// integer points: the pixels shown then lie within one pixel of the exact line, the same on
// every processor. A thick line adds the rows above and below
// (the columns left and right for a steep line).
void raster_line(Canvas canvas, long long x1, long long y1, long long x2, long long y2, Pen pen);
