/*
 * Sizes the 640x480 picture for a terminal and makes the pixels of that size. fit_picture chooses
 * a PictureFit, and the other functions work from it. Its factor selects the path in
 * fitted_pixels: from 1 up, enlarged_rows repeats pixels; at 0, each block of source pixels is
 * reduced to the colour that rank_of puts first. Nothing is kept between calls, so strips can be
 * made one at a time.
 */
#include "platform/posix/terminal_fit.h"

#include <cstring>

#include "platform/graphics_memory.h"
#include "platform/translation.h"

namespace {
// The lowest rank wins a block. Among the indices 0 to 15 the background must stay last: colour 14
// gets 16, just ahead of its 17.
int rank_of(uint8_t colour) {
  switch (colour) {
    case 11: return 0;  // the spline
    case 5: return 1;   // the derivative
    case 15: return 2;  // the axes
    case 0: return 17;  // the background
    default: return 2 + colour;
  }
}
}  // namespace

PictureFit fit_picture(const PictureArea& area) {
  PictureFit fit;
  if (area.width <= 0 || area.height <= 0) {
    fit.width = GRAPHICS_WIDTH;
    fit.height = GRAPHICS_HEIGHT;
    fit.factor = 1;
    return fit;
  }
  int width = area.width;
  int height = area.height - area.cell_height;
  // A maximum of 0 or less sets no limit.
  if (area.max_width > 0 && area.max_width < width) width = area.max_width;
  if (area.max_height > 0 && area.max_height < height) height = area.max_height;
  if (width <= 0 || height <= 0) return fit;
  // Both divisions round down and the smaller wins: 1920x1000 gives 3 and 2, so factor 2 and
  // 1280x960.
  int factor = width / GRAPHICS_WIDTH < height / GRAPHICS_HEIGHT ? width / GRAPHICS_WIDTH
                                                                 : height / GRAPHICS_HEIGHT;
  if (factor >= 1) {
    fit.factor = factor;
    fit.width = GRAPHICS_WIDTH * factor;
    fit.height = GRAPHICS_HEIGHT * factor;
    return fit;
  }
  // 4:3 kept exactly: a width that is a multiple of 4.
  int reduced = width < height * 4 / 3 ? width : height * 4 / 3;
  // A height of 310 allows a width of 413, cut to 412, which gives exactly 412x309.
  reduced -= reduced % 4;
  if (reduced <= 0) return fit;
  fit.width = reduced;
  fit.height = reduced / 4 * 3;
  return fit;
}

std::string reduction_note(const PictureFit& fit) {
  if (!fit.reduced()) return {};
  return filled(tr("the terminal's text area is smaller than 640x480: the plot is shown reduced "
                   "to %sx%s; a larger window or font shows it whole"),
                {std::to_string(fit.width), std::to_string(fit.height)});
}

int kitty_strip_height(const PictureFit& fit, int cell_height) {
  constexpr long long STRIP_PIXELS = 1 << 21;
  if (cell_height <= 0 || fit.width <= 0) return fit.height;
  // For width 1920 and cells of 64 this is 2097152 / 122880 = 17 text rows, 1088 pixels. A single
  // row is taken even when it exceeds the limit, so a strip is never empty.
  long long rows = STRIP_PIXELS / (static_cast<long long>(fit.width) * cell_height);
  long long height = (rows > 1 ? rows : 1) * cell_height;
  return height < fit.height ? static_cast<int>(height) : fit.height;
}

int picture_rows(const PictureFit& fit, int cell_height) {
  int cell = cell_height > 0 ? cell_height : 16;
  // Rounds up, so a partly covered text row counts.
  return (fit.height + cell - 1) / cell;
}

std::vector<uint8_t> enlarged_rows(const uint8_t* pixels, const PictureFit& fit, int first,
                                   int count) {
  const size_t width = static_cast<size_t>(fit.width);
  std::vector<uint8_t> out(width * static_cast<size_t>(count > 0 ? count : 0));
  for (int y = 0; y < count; ++y) {  // each row of the picture's own made once, then copied
    uint8_t* row = out.data() + static_cast<size_t>(y) * width;
    // The first row is built even in mid-block, as no row precedes it in out. With factor 3 and
    // first 1088, row 1088 comes from source row 362 and row 1089 starts 363.
    if (y > 0 && (first + y) % fit.factor != 0) {
      std::memcpy(row, row - width, width);
      continue;
    }
    const uint8_t* source = pixels + static_cast<size_t>((first + y) / fit.factor) * GRAPHICS_WIDTH;
    for (size_t x = 0; x < width; ++x) row[x] = source[x / static_cast<size_t>(fit.factor)];
  }
  return out;
}

std::vector<uint8_t> fitted_pixels(const uint8_t* pixels, const PictureFit& fit) {
  if (fit.factor >= 1) return enlarged_rows(pixels, fit, 0, fit.height);
  std::vector<uint8_t> out(static_cast<size_t>(fit.width) * fit.height);
  for (int y = 0; y < fit.height; ++y) {
    // A block ends where the next begins, so no source row is skipped; columns work alike. At
    // width 412, column 0 takes source column 0 and column 1 takes 1 and 2.
    int top = y * GRAPHICS_HEIGHT / fit.height;
    int bottom = (y + 1) * GRAPHICS_HEIGHT / fit.height;
    for (int x = 0; x < fit.width; ++x) {
      int left = x * GRAPHICS_WIDTH / fit.width;
      int right = (x + 1) * GRAPHICS_WIDTH / fit.width;
      uint8_t best = pixels[top * GRAPHICS_WIDTH + left];
      for (int source_y = top; source_y < bottom; ++source_y)
        for (int source_x = left; source_x < right; ++source_x) {
          uint8_t colour = pixels[source_y * GRAPHICS_WIDTH + source_x];
          if (rank_of(colour) < rank_of(best)) best = colour;
        }
      out[static_cast<size_t>(y) * fit.width + x] = best;
    }
  }
  return out;
}
