// Pictures of the graphics screen as PNG files: 16-colour indexed images written through libpng.
// A file that cannot be written is reported by the result (false) and left incomplete.
#pragma once

#include <cstdint>

#include "platform/raster.h"

// Writes width x height colour indices (row after row) with the given 16 colours to path.
bool write_png_picture(const char* path, const uint8_t* pixels, int width, int height,
                       const Rgb palette[16]);
