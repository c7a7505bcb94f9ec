// PNG pictures in the Windows build: it has no libpng yet, so every PNG picture is refused as where
// libpng cannot be loaded (the run ends with EXIT_PICTURE_REFUSED and this reason); no file is touched.
#include "platform/png_file.h"

namespace {
constexpr char NO_LIBPNG[] = "this Windows build has no libpng";
}  // namespace

int write_png_picture(const std::string&, const uint8_t* pixels, int width, int height,
                      const Rgb[16], const std::string&, std::string* library_reason) {
  if (pixels == nullptr || width <= 0 || height <= 0) return EINVAL;
  if (library_reason != nullptr) *library_reason = NO_LIBPNG;
  return PNG_LIBRARY_MISSING;
}

int encode_png_picture(const uint8_t* pixels, int width, int height, const Rgb[16],
                       std::string& png) {
  png.clear();
  if (pixels == nullptr || width <= 0 || height <= 0) return EINVAL;
  return PNG_LIBRARY_MISSING;
}
