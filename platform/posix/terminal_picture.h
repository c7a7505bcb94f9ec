// Pictures of the graphics screen shown by the terminal itself: what a terminal answers about its
// pictures (sixel, kitty's graphics protocol) and its size in pixels, how the 640x480 picture is
// fitted into its text area (enlarged by a whole factor, or reduced so that the curves stay
// visible), and the bytes that draw it. Pure functions; the terminal console does the asking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster.h"

// What a terminal said about itself; 0 for a size it did not give.
struct TerminalAnswers {
  int attributes_replies = 0;  // DA1 replies seen (each round of questions ends with DA1)
  bool sixel = false;          // DA1 listed attribute 4
  bool kitty = false;          // kitty's graphics query answered OK
  int graphics_width = 0, graphics_height = 0;   // XTSMGRAPHICS, current geometry
  int graphics_max_width = 0, graphics_max_height = 0;  // XTSMGRAPHICS, maximum geometry
  int area_width = 0, area_height = 0;  // CSI 14 t: the text area
  int cell_width = 0, cell_height = 0;  // CSI 16 t: one cell
};

// The questions: the first round (kitty's graphics query, then DA1, which every terminal answers
// last), the second round for the sizes (XTSMGRAPHICS current and maximum, CSI 14 t, CSI 16 t,
// then DA1 again).
extern const char TERMINAL_FIRST_QUESTIONS[];
extern const char TERMINAL_SIZE_QUESTIONS[];

// One reply as the key decoder cut it out (ESC included); false when it says nothing of these.
bool take_terminal_reply(TerminalAnswers& answers, const unsigned char* bytes, size_t length);

// The text area in pixels and the largest picture the terminal shows.
struct PictureArea {
  int width = 0, height = 0;          // 0: unknown
  int max_width = 0, max_height = 0;  // 0: no limit known
  int cell_height = 0;                // one text row in pixels (0: unknown)
};

// From the answers, in this order of trust: XTSMGRAPHICS current (and maximum), CSI 14 t, CSI 16 t
// times the cells, the pixels of TIOCGWINSZ (ws_xpixel, ws_ypixel).
PictureArea picture_area(const TerminalAnswers& answers, int rows, int columns, int window_width,
                         int window_height);

// How the picture is shown: width x height pixels, 640k x 480k when factor k >= 1, else a
// reduction to width x height (less than 640x480); width 0 when nothing fits.
struct PictureFit {
  int width = 0, height = 0;
  int factor = 0;  // 0: reduced
  bool reduced() const { return factor == 0 && width > 0; }
};
// The picture and one text row below it inside the area and the maximum; an unknown area is taken
// as 640x480 and one row.
PictureFit fit_picture(const PictureArea& area);

// For kitty's protocol, whose terminal scales the picture into its cells itself: the 640x480
// picture (factor 1) unless the area is smaller, then the reduction fit_picture gives; the
// 640x480 picture also when nothing fits (kitty still shows it in the cells it is given).
PictureFit kitty_fit(const PictureArea& area);
// The note on standard error for a reduced fit; empty when the fit is not reduced.
std::string reduction_note(const PictureFit& fit);

// The 640x480 colour indices at the fit's size: each pixel repeated factor times both ways, or
// each reduced pixel the first colour present in its block in the order spline (11), derivative
// (5), axis (15), the other colours, background (0).
std::vector<uint8_t> fitted_pixels(const uint8_t* pixels, const PictureFit& fit);

// A sixel picture (DCS ... ST) of width x height colour indices 0..15 with the palette's colours
// as registers 0..15 (whole percents), six rows a band, runs of four or more repeated ("!n").
std::string encode_sixel(const uint8_t* pixels, int width, int height, const Rgb palette[16]);

// Kitty's graphics protocol: the PNG shown at the cursor in columns x rows cells, base64 in
// chunks of at most 4096 characters, with no replies asked for.
std::string kitty_picture(const std::string& png, int columns, int rows);
// The cells of a kitty picture: as many rows as fit with one row to spare, keeping 4:3.
void kitty_cells(const PictureArea& area, int rows, int columns, int& picture_columns,
                 int& picture_rows);
