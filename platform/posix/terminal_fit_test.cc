// The picture fitted to the text area: the reduction's blocks, the enlargement by a whole
// factor, and the rows and strips it covers.
#include "platform/posix/terminal_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/graphics_memory.h"

namespace {
TEST(PictureReduction, CurvesWinTheirBlocks) {
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT, 0);
  // One block of 2x2 at the half size holds each mix.
  struct Mix { uint8_t colours[4]; uint8_t wanted; };
  const Mix mixes[] = {{{0, 0, 0, 0}, 0},   {{0, 15, 0, 0}, 15}, {{15, 5, 0, 0}, 5},
                       {{5, 15, 11, 0}, 11}, {{2, 0, 0, 0}, 2},   {{15, 2, 0, 0}, 15}};
  int block = 0;
  for (const Mix& mix : mixes) {
    int x = block * 2;
    pixels[x] = mix.colours[0];
    pixels[x + 1] = mix.colours[1];
    pixels[GRAPHICS_WIDTH + x] = mix.colours[2];
    pixels[GRAPHICS_WIDTH + x + 1] = mix.colours[3];
    ++block;
  }
  PictureFit half{320, 240, 0};
  std::vector<uint8_t> reduced = fitted_pixels(pixels.data(), half);
  for (size_t i = 0; i < std::size(mixes); ++i) EXPECT_EQ(reduced[i], mixes[i].wanted) << i;
  // A one-pixel curve across the screen stays unbroken at 412x309.
  std::vector<uint8_t> curve(GRAPHICS_WIDTH * GRAPHICS_HEIGHT, 0);
  for (int x = 0; x < GRAPHICS_WIDTH; ++x) curve[(x * 3 / 4) * GRAPHICS_WIDTH + x] = 11;
  PictureFit fit{412, 309, 0};
  std::vector<uint8_t> small = fitted_pixels(curve.data(), fit);
  for (int x = 0; x < fit.width; ++x) {
    bool found = false;
    for (int y = 0; y < fit.height; ++y) found = found || small[static_cast<size_t>(y) * fit.width + x] == 11;
    EXPECT_TRUE(found) << "column " << x;
  }
}

TEST(PictureReduction, EnlargedByAWholeFactor) {
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT, 0);
  pixels[GRAPHICS_WIDTH + 3] = 11;
  std::vector<uint8_t> big = fitted_pixels(pixels.data(), PictureFit{1280, 960, 2});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(big[static_cast<size_t>(y) * 1280 + x], (y / 2 == 1 && x / 2 == 3) ? 11 : 0);
}

TEST(KittyPicture, ThePictureCoversWholeRowsInStripsOfWholeRows) {
  EXPECT_EQ(picture_rows(PictureFit{640, 480, 1}, 23), 21);  // 480 = 20 rows of 23 and 20 px
  EXPECT_EQ(picture_rows(PictureFit{1280, 960, 2}, 32), 30);
  EXPECT_EQ(picture_rows(PictureFit{576, 432, 0}, 18), 24);
  EXPECT_EQ(picture_rows(PictureFit{640, 480, 1}, 0), 30);  // cells unknown: taken as 16 high
  EXPECT_EQ(kitty_strip_height(PictureFit{640, 480, 1}, 23), 480);       // one strip
  EXPECT_EQ(kitty_strip_height(PictureFit{1920, 1440, 3}, 64), 17 * 64);  // about 2 M pixels
  EXPECT_EQ(kitty_strip_height(PictureFit{16000, 12000, 25}, 655), 655);  // one row at least
  EXPECT_EQ(kitty_strip_height(PictureFit{1280, 960, 2}, 0), 960);
  // A strip's rows are those rows of the enlarged picture.
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 16);
  PictureFit fit{1920, 1440, 3};
  std::vector<uint8_t> whole = fitted_pixels(pixels.data(), fit);
  std::vector<uint8_t> strip = enlarged_rows(pixels.data(), fit, 1088, 352);
  EXPECT_TRUE(std::equal(strip.begin(), strip.end(), whole.begin() + 1088 * 1920));
  EXPECT_EQ(strip.size(), 352u * 1920);
}
}  // namespace
