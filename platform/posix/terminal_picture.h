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

// The largest side of a real screen in pixels: a size read from a terminal's reply or from the
// system beyond it (or below 1) is no size.
constexpr int LARGEST_SCREEN_SIDE = 16384;

// The text area in pixels and the largest picture the terminal shows.
struct PictureArea {
  int width = 0, height = 0;          // 0: unknown
  int max_width = 0, max_height = 0;  // 0: no limit known
  int cell_height = 0;                // one text row in pixels (0: unknown)
  int cell_width = 0;                 // one column in pixels (0: unknown)
};

// From the answers, by consistency: the text area from CSI 14 t, else CSI 16 t times the cells,
// else the pixels of TIOCGWINSZ (ws_xpixel, ws_ypixel), and only when none of them is given the
// XTSMGRAPHICS current geometry (a terminal may answer with a graphics area far larger than its
// text area); the cell from CSI 16 t, else the area over the cells; the XTSMGRAPHICS maximum as
// the limit. Every size beyond LARGEST_SCREEN_SIDE (also the cells times the cell) is none, and
// the next source is taken.
PictureArea picture_area(const TerminalAnswers& answers, int rows, int columns, int window_width,
                         int window_height);
// The same cell size and limit on a terminal of rows x columns cells (after a resize); no area
// when the cells of that size lie beyond a real screen.
PictureArea resized_area(const PictureArea& area, int rows, int columns);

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

// The note on standard error for a reduced fit; empty when the fit is not reduced.
std::string reduction_note(const PictureFit& fit);
// The text rows a picture of the fit's height covers, with cells of cell_height pixels (16 when
// unknown).
int picture_rows(const PictureFit& fit, int cell_height);

// The 640x480 colour indices at the fit's size: each pixel repeated factor times both ways, or
// each reduced pixel the first colour present in its block in the order spline (11), derivative
// (5), axis (15), the other colours, background (0).
std::vector<uint8_t> fitted_pixels(const uint8_t* pixels, const PictureFit& fit);
// Rows first to first + count - 1 of an enlarged fit (factor >= 1), made from the 640x480 picture.
std::vector<uint8_t> enlarged_rows(const uint8_t* pixels, const PictureFit& fit, int first,
                                   int count);
// How many pixel rows each strip of a kitty picture of the fit's width takes: whole text rows of
// cell_height pixels, about 2 million pixels a strip (the whole height when the cell is unknown).
// Each strip is made and sent by itself, so that a key is answered between strips.
int kitty_strip_height(const PictureFit& fit, int cell_height);

// A sixel picture (DCS ... ST) of width x height colour indices 0..15, each index a factor x
// factor block, with the palette's colours as registers 0..15 (whole percents), six rows a band,
// runs of four or more repeated ("!n"). The enlarged picture is never held in memory.
std::string encode_sixel(const uint8_t* pixels, int width, int height, const Rgb palette[16],
                         int factor = 1);

// Kitty's graphics protocol: the PNG shown at the cursor at its own size (one pixel of it on one
// pixel of the screen, no cells given: the terminal scales nothing), base64 in chunks of at most
// 4096 characters, with no replies asked for.
std::string kitty_picture(const std::string& png);
