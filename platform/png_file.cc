#include "platform/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "platform/picture_file.h"

namespace {
// libpng reports through longjmp; neither its errors nor its warnings are for the user of the
// plot (the caller says what failed), and a message on standard error would overwrite errno.
void stop_on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void flush_nothing(png_structp) {}

// The picture through libpng to a stream (file) or, file nullptr, appended to memory.
bool write_png_stream(std::FILE* file, const uint8_t* pixels, int width, int height,
                      const Rgb palette[16], std::string* memory = nullptr) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stop_on_error, ignore_warning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Nothing below allocates outside libpng, so the jump back leaves nothing behind.
  // NOLINTNEXTLINE(cert-err52-cpp): libpng reports its errors only by a long jump to here
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (file != nullptr)
    png_init_io(png, file);
  else
    png_set_write_fn(png, memory, append_to_string, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  png_set_PLTE(png, info, colours, 16);
  png_write_info(png, info);
  for (int row = 0; row < height; ++row)
    png_write_row(png, pixels + static_cast<long>(row) * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace

int write_png_picture(const std::string& path, const uint8_t* pixels, int width, int height,
                      const Rgb palette[16]) {
  if (pixels == nullptr || width <= 0 || height <= 0) return EINVAL;
  return write_picture_file(path, [&](std::FILE* file) {
    return write_png_stream(file, pixels, width, height, palette);
  });
}

int encode_png_picture(const uint8_t* pixels, int width, int height, const Rgb palette[16],
                       std::string& png) {
  png.clear();
  if (pixels == nullptr || width <= 0 || height <= 0) return EINVAL;
  return write_png_stream(nullptr, pixels, width, height, palette, &png) ? 0 : EIO;
}
