// The sixel encoder against a decoder of its own: index for index at odd sizes, the registers,
// the size of a plot, the enlargement made in the encoder.
#include "platform/posix/sixel_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/graphics_memory.h"
#include "platform/posix/terminal_fit.h"

namespace {
// A sixel decoder: the picture's raster size, its registers (percents) and the colour index of
// every pixel (-1 where nothing was drawn). Fails the test on bytes it does not know.
struct Decoded {
  int width = 0, height = 0;
  int registers[16][3] = {};
  std::vector<int> pixels;
};

int number(const std::string& text, size_t& at) {
  int value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
  return value;
}

Decoded decode_sixel(const std::string& text) {
  Decoded out;
  EXPECT_EQ(text.rfind("\x1bP0;1;0q", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 2), "\x1b\\");
  size_t at = text.find('q') + 1;
  size_t end = text.size() - 2;
  int x = 0, band = 0, colour = 0;
  while (at < end) {
    char c = text[at];
    if (c == '"') {
      ++at;
      number(text, at);
      ++at;
      number(text, at);
      ++at;
      out.width = number(text, at);
      ++at;
      out.height = number(text, at);
      out.pixels.assign(static_cast<size_t>(out.width) * out.height, -1);
    } else if (c == '#') {
      ++at;
      colour = number(text, at);
      if (at < end && text[at] == ';') {
        ++at;
        EXPECT_EQ(number(text, at), 2);  // RGB
        for (int& part : out.registers[colour]) {
          ++at;
          part = number(text, at);
        }
      }
    } else if (c == '$') {
      ++at;
      x = 0;
    } else if (c == '-') {
      ++at;
      x = 0;
      band += 6;
    } else {
      int repeat = 1;
      if (c == '!') {
        ++at;
        repeat = number(text, at);
        c = text[at];
      }
      EXPECT_TRUE(c >= '?' && c <= '~') << "byte " << at;
      ++at;
      int bits = c - '?';
      for (int i = 0; i < repeat; ++i, ++x)
        for (int row = 0; row < 6; ++row)
          if ((bits >> row) & 1) {
            EXPECT_LT(x, out.width);
            EXPECT_LT(band + row, out.height);
            if (x < out.width && band + row < out.height)
              out.pixels[static_cast<size_t>(band + row) * out.width + x] = colour;
          }
    }
  }
  return out;
}

void standard_palette(Rgb palette[16]) {
  for (int i = 0; i < 16; ++i) palette[i] = STANDARD_PALETTE[i];
}

TEST(SixelEncoder, DecodesIndexForIndexAtOddSizes) {
  Rgb palette[16];
  standard_palette(palette);
  std::mt19937 random(7);
  struct Size { int width, height; };
  for (Size size : {Size{1, 1}, Size{5, 7}, Size{640, 480}, Size{13, 6}, Size{13, 12}, Size{9, 11}}) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height);
    // Runs of one colour with noise between them, so that both runs and single sixels occur.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>(random() % 4 == 0 ? random() % 16 : (i / 9) % 16);
    std::string sixel = encode_sixel(pixels.data(), size.width, size.height, palette);
    Decoded decoded = decode_sixel(sixel);
    ASSERT_EQ(decoded.width, size.width);
    ASSERT_EQ(decoded.height, size.height);
    for (size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(decoded.pixels[i], pixels[i]) << size.width << "x" << size.height << " at " << i;
  }
}

TEST(SixelEncoder, RegistersAreThePaletteInWholePercents) {
  Rgb palette[16];
  standard_palette(palette);
  palette[0] = {170, 85, 0};
  uint8_t pixel = 0;
  Decoded decoded = decode_sixel(encode_sixel(&pixel, 1, 1, palette));
  EXPECT_EQ(decoded.registers[0][0], 67);
  EXPECT_EQ(decoded.registers[0][1], 33);
  EXPECT_EQ(decoded.registers[0][2], 0);
  EXPECT_EQ(decoded.registers[15][0], 100);
}

TEST(SixelEncoder, ThePlotIsSmall) {
  // A plot-like picture: background with a few lines is far below the raw 300 kB.
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT, 0);
  for (int x = 0; x < GRAPHICS_WIDTH; ++x) {
    pixels[240 * GRAPHICS_WIDTH + x] = 15;
    pixels[(100 + x * 300 / 640) * GRAPHICS_WIDTH + x] = 11;
    pixels[(400 - x * 200 / 640) * GRAPHICS_WIDTH + x] = 5;
  }
  Rgb palette[16];
  standard_palette(palette);
  EXPECT_LT(encode_sixel(pixels.data(), GRAPHICS_WIDTH, GRAPHICS_HEIGHT, palette).size(), 20000u);
}

// Enlarged in the encoder: the same bytes as the enlarged picture encoded, at factors whose
// blocks meet the six-row bands in every way.
TEST(SixelEncoder, EnlargesByTheFactorWithoutTheEnlargedPicture) {
  Rgb palette[16];
  standard_palette(palette);
  std::mt19937 random(11);
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>(random() % 8 == 0 ? random() % 16 : (i / 37) % 3 * 5);
  for (int factor : {1, 2, 3, 4, 7}) {
    PictureFit fit{GRAPHICS_WIDTH * factor, GRAPHICS_HEIGHT * factor, factor};
    std::vector<uint8_t> big = fitted_pixels(pixels.data(), fit);
    EXPECT_EQ(encode_sixel(pixels.data(), GRAPHICS_WIDTH, GRAPHICS_HEIGHT, palette, factor),
              encode_sixel(big.data(), fit.width, fit.height, palette))
        << factor;
  }
}
}  // namespace
