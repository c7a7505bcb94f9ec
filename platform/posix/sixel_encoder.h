// The sixel encoder: the bytes that draw a picture of colour indices on a terminal with sixel
// graphics. A pure function; nothing fails (indices beyond 15 are taken modulo 16).
#pragma once

#include <cstdint>
#include <string>

#include "platform/raster.h"

// A sixel picture (DCS ... ST) of width x height colour indices 0..15, each index a factor x
// factor block, with the palette's colours as registers 0..15 (whole percents), six rows a band,
// runs of four or more repeated ("!n"). The enlarged picture is never held in memory.
std::string encode_sixel(const uint8_t* pixels, int width, int height, const Rgb palette[16],
                         int factor = 1);
