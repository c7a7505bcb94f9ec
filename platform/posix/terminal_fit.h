// The 640x480 picture fitted to the terminal's text area (enlarged by a whole factor or reduced),
// its text rows and strips. Pure; nothing fails: an area too small gives a fit of width 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/terminal_replies.h"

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
