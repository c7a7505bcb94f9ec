// Kitty's chunks: the PNG in base64, and the PNG library that may be missing.
#include "platform/posix/kitty_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/png_file.h"
#include "platform/raster.h"

namespace {
void standard_palette(Rgb palette[16]) {
  for (int i = 0; i < 16; ++i) palette[i] = STANDARD_PALETTE[i];
}

TEST(KittyPicture, ChunksCarryThePngInBase64) {
  uint8_t pixels[4] = {0, 11, 5, 15};
  Rgb palette[16];
  standard_palette(palette);
  std::string png;
  ASSERT_EQ(encode_png_picture(pixels, 2, 2, palette, png), 0);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  std::string big(10000, 'x');
  std::string out = kitty_picture(big);
  // No cells given: the terminal shows the picture pixel for pixel, scaling nothing.
  EXPECT_EQ(out.rfind("\x1b_Ga=T,f=100,t=d,q=2,m=1;", 0), 0u);
  // 10000 bytes are 13336 characters: four chunks, the last with m=0.
  size_t chunks = 0, at = 0;
  while ((at = out.find("\x1b_G", at)) != std::string::npos) ++chunks, ++at;
  EXPECT_EQ(chunks, 4u);
  EXPECT_NE(out.find("\x1b_Gm=0;"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
#ifndef SPLINE_PNG_LINKED  // a linked libpng is always there
  std::string reason;
  EXPECT_FALSE(png_library_loads("libpng-not-here.so.16", reason));
  EXPECT_NE(reason.find("libpng-not-here.so.16"), std::string::npos) << reason;
  EXPECT_EQ(encode_png_picture(pixels, 2, 2, palette, png, "libpng-not-here.so.16"),
            PNG_LIBRARY_MISSING);
#endif
}
}  // namespace
