/*
 * Turns a picture of 16-colour indices into a PNG, in a file or in a string, through libpng's
 * simplified writing interface. Both ways refuse an empty picture first, then fill a local table
 * with libpng's functions, then describe the image and hand over the pixels. For a file the stream
 * comes from write_picture_file(), called only once libpng is loaded, so a missing library leaves
 * the path untouched.
 */
#include "platform/png_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/picture_file.h"
#include "platform/png_library.h"

namespace {
// One image described for the simplified interface: 8-bit indices into a colour map of 16 RGB
// entries.
png_image describe_image(int width, int height, png_byte colours[16 * 3], const Rgb palette[16]) {
  // Zeroed so that the fields not set below start empty. The image does not point to colours: the
  // caller passes that array again with the pixels.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  for (int i = 0; i < 16; ++i) {
    colours[3 * i] = palette[i].red;
    colours[3 * i + 1] = palette[i].green;
    colours[3 * i + 2] = palette[i].blue;
  }
  return image;
}

// One image written through the simplified interface. Its failures stay in the image (no message
// on standard error, which would overwrite errno).
bool write_png_stream(const PngLibrary& png, std::FILE* file, const uint8_t* pixels, int width,
                      int height, const Rgb palette[16]) {
  png_byte colours[16 * 3];
  png_image image = describe_image(width, height, colours, palette);
  // The row stride is width, as rows follow one another without padding; the 0 asks for no
  // conversion to 8 bits.
  bool written = png.image_write_to_stdio(&image, file, 0, pixels, width, colours) != 0;
  png.image_free(&image);
  return written;
}
}  // namespace

int write_png_picture(const std::string& path, const uint8_t* pixels, int width, int height,
                      const Rgb palette[16], const std::string& library,
                      std::string* library_reason) {
  if (pixels == nullptr || width <= 0 || height <= 0) return EINVAL;
  PngLibrary png;
  std::string reason;
  if (!load_png_library(png, library, reason)) {
    if (library_reason != nullptr) *library_reason = reason;
    return PNG_LIBRARY_MISSING;
  }
  return write_picture_file(path, [&](std::FILE* file) {
    return write_png_stream(png, file, pixels, width, height, palette);
  });
}

bool png_library_loads(const std::string& library, std::string& reason) {
  PngLibrary png;
  return load_png_library(png, library, reason);
}

int encode_png_picture(const uint8_t* pixels, int width, int height, const Rgb palette[16],
                       std::string& bytes, const std::string& library) {
  // Cleared before any check, so every failure returns an empty string.
  bytes.clear();
  if (pixels == nullptr || width <= 0 || height <= 0) return EINVAL;
  PngLibrary png;
  std::string reason;
  if (!load_png_library(png, library, reason)) return PNG_LIBRARY_MISSING;
  png_byte colours[16 * 3];
  png_image image = describe_image(width, height, colours, palette);
  png_alloc_size_t size = 0;  // first the size the bytes take, then the bytes
  bool sized = png.image_write_to_memory(&image, nullptr, &size, 0, pixels, width, colours) != 0;
  if (sized) {
    bytes.resize(size);
    // size goes in as the room in bytes and comes back as the length written, to which the string
    // is then cut; a failure here empties it.
    sized = png.image_write_to_memory(&image, bytes.data(), &size, 0, pixels, width, colours) != 0;
    bytes.resize(sized ? size : 0);
  }
  png.image_free(&image);
  return sized ? 0 : EIO;
}
