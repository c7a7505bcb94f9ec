// Pictures of the graphics screen as PNG files: 16-colour indexed images written through libpng,
// opened only here (platform/png_library.h; linked in on Windows). A picture that cannot be
// written gives the errno that stopped it and leaves no file behind.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/raster.h"

// The result that says libpng cannot be opened: ELIBACC where the system has that errno.
#ifdef ELIBACC
constexpr int PNG_LIBRARY_MISSING = ELIBACC;
#else
constexpr int PNG_LIBRARY_MISSING = ENOSYS;
#endif

// Writes width x height colour indices (row after row) with the given 16 colours to path, through
// write_picture_file: a file already at path keeps its bytes unless the whole picture replaces
// it. library: the libpng to open (empty: the system's). 0, or the errno (EINVAL for an empty
// picture, EIO for a failure of libpng without one, PNG_LIBRARY_MISSING when libpng cannot be opened: then
// the loader's reason goes to library_reason when given, and no file is touched).
int write_png_picture(const std::string& path, const uint8_t* pixels, int width, int height,
                      const Rgb palette[16], const std::string& library = {},
                      std::string* library_reason = nullptr);

// The same picture as the bytes of a PNG file, into png: 0, or EINVAL / EIO as above,
// PNG_LIBRARY_MISSING when libpng cannot be opened.
int encode_png_picture(const uint8_t* pixels, int width, int height, const Rgb palette[16],
                       std::string& bytes, const std::string& library = {});
// Whether libpng (library, empty: the system's) can be opened; when not, the loader's reason.
bool png_library_loads(const std::string& library, std::string& reason);
