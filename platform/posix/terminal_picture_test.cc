// Terminal pictures: the sixel encoder against a decoder of its own, the fitting and reduction,
// the replies as the terminals send them, and kitty's chunks.
#include "platform/posix/terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics_memory.h"
#include "platform/png_file.h"
#include "platform/posix/terminal_keys.h"

namespace {
// A sixel decoder: the picture's raster size, its registers (percents) and the colour index of
// every pixel (-1 where nothing was drawn). Fails the test on bytes it does not know.
struct Decoded {
  int width = 0, height = 0;
  int registers[16][3] = {};
  std::vector<int> pixels;
};

// Reads digits from at and leaves at on the first byte that is not one; with no digit there it
// returns 0 and does not move.
int number(const std::string& text, size_t& at) {
  int value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
  return value;
}

// Replays the stream as a terminal would, with a pen made of column, band and current colour.
// Later colours draw over earlier ones in the same band, so a pixel the encoder never sets keeps
// its -1 and shows up in a comparison with the source.
Decoded decode_sixel(const std::string& text) {
  Decoded out;
  EXPECT_EQ(text.rfind("\x1bP0;1;0q", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 2), "\x1b\\");
  size_t at = text.find('q') + 1;
  // Leaves out the closing ESC backslash, so that the loop meets only picture data.
  size_t end = text.size() - 2;
  int x = 0, band = 0, colour = 0;
  while (at < end) {
    char c = text[at];
    // The raster attributes hold four numbers; the first two, the pixel's aspect, are read and
    // dropped. Each step of at in between passes the quote or a semicolon. The size must come
    // before any sixel, since it allocates the pixels.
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
      // "#5" alone selects register 5, while "#5;2;r;g;b" defines it as well, so what follows the
      // number decides which of the two it is.
      ++at;
      colour = number(text, at);
      if (at < end && text[at] == ';') {
        ++at;
        EXPECT_EQ(number(text, at), 2);  // RGB
        for (int& part : out.registers[colour]) {
          // Passes the semicolon before each of the three percents.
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
      // A sixel without "!n" in front counts once. After a repeat, c is replaced by the sixel that
      // follows, so both forms share the code below.
      int repeat = 1;
      if (c == '!') {
        ++at;
        repeat = number(text, at);
        c = text[at];
      }
      EXPECT_TRUE(c >= '?' && c <= '~') << "byte " << at;
      ++at;
      // The 64 characters from '?' to '~' stand for the values 0 to 63, one bit for each row of
      // the band with the lowest bit on top.
      int bits = c - '?';
      // The column moves on for blank sixels too, as they are how a colour skips over pixels that
      // belong to another.
      for (int i = 0; i < repeat; ++i, ++x)
        for (int row = 0; row < 6; ++row)
          if ((bits >> row) & 1) {
            // A pixel outside the raster fails the test, and the condition after it keeps such a
            // pixel from being written past the vector.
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

// Heights of 1, 7 and 11 leave a last band of 1 or 5 rows, while 6, 12 and 480 end on a full band,
// so both the short band and the missing final '-' are covered.
TEST(SixelEncoder, DecodesIndexForIndexAtOddSizes) {
  Rgb palette[16];
  standard_palette(palette);
  // A fixed seed gives the same picture on each run, so a failure can be repeated.
  std::mt19937 random(7);
  struct Size { int width, height; };
  for (Size size : {Size{1, 1}, Size{5, 7}, Size{640, 480}, Size{13, 6}, Size{13, 12}, Size{9, 11}}) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height);
    // Runs of one colour with noise between them, so that both runs and single sixels occur.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>(random() % 4 == 0 ? random() % 16 : (i / 9) % 16);
    std::string sixel = encode_sixel(pixels.data(), size.width, size.height, palette);
    Decoded decoded = decode_sixel(sixel);
    // The size is asserted before the pixels are compared, because the loop indexes decoded.pixels
    // by the source's length.
    ASSERT_EQ(decoded.width, size.width);
    ASSERT_EQ(decoded.height, size.height);
    for (size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(decoded.pixels[i], pixels[i]) << size.width << "x" << size.height << " at " << i;
  }
}

// With the encoder's rounding, 170 gives 17127 / 255 = 67 and 85 gives 8627 / 255 = 33. Register
// 15 must reach exactly 100.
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
  // The two slanted lines run from row 100 down to 399 and from row 400 up to 201, so they stay
  // inside the picture and cross the horizontal one. Where lines meet, the colour written last
  // stays.
  for (int x = 0; x < GRAPHICS_WIDTH; ++x) {
    pixels[240 * GRAPHICS_WIDTH + x] = 15;
    pixels[(100 + x * 300 / 640) * GRAPHICS_WIDTH + x] = 11;
    pixels[(400 - x * 200 / 640) * GRAPHICS_WIDTH + x] = 5;
  }
  Rgb palette[16];
  standard_palette(palette);
  EXPECT_LT(encode_sixel(pixels.data(), GRAPHICS_WIDTH, GRAPHICS_HEIGHT, palette).size(), 20000u);
}

// The terminals measured: what their replies give.
struct TerminalCase {
  const char* name;
  std::string replies;
  bool sixel, kitty;
  int area_width, area_height;  // picture_area at 80x25, no TIOCGWINSZ pixels
  int cell_width, cell_height;
  int fit_width, factor;        // fit_picture
};

// Sends the replies through the real key decoder, so that its cutting and take_terminal_reply are
// tested together. Each sequence must come out as a REPLY and be accepted; a case with a typed key
// or an unrelated sequence in it would fail here.
TerminalAnswers answers_of(const std::string& replies, const char* name) {
  TerminalAnswers answers;
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(replies.data()), replies.size());
  ConsoleKey key;
  // True tells the decoder that no more bytes will come, so it does not wait for the rest of a
  // sequence.
  while (decoder.next(key, true)) {
    EXPECT_EQ(key.kind, ConsoleKey::REPLY) << name;
    EXPECT_TRUE(take_terminal_reply(answers, decoder.reply(), decoder.reply_length())) << name;
  }
  return answers;
}

// Follows each terminal's replies through all three steps: answers, area and fit. For foot, 350
// rows less a cell of 14 leave 336, and 336 * 4 / 3 = 448 is below the width of 560, so the
// picture is reduced to 448x336 with factor 0.
TEST(TerminalReplies, TheMeasuredTerminals) {
  const TerminalCase cases[] = {
      {"xterm vt340, 12x24 font",
       "\x1b[?63;1;2;4;6;9;15;16;22;28c\x1b[?2;0;960;600S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c",
       true, false, 960, 600, 12, 24, 640, 1},
      {"xterm vt340, 6x13 font",
       "\x1b[?63;1;2;4;6;9;15;16;22;28c\x1b[?2;0;480;325S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c",
       true, false, 480, 325, 6, 13, 416, 0},
      {"xterm vt340, a large font", "\x1b[?63;4c\x1b[?2;0;2000;1250S\x1b[?2;0;1000;1000S\x1b[?63;4c",
       true, false, 2000, 1250, 25, 50, 640, 1},
      {"xterm vt340 allowed more", "\x1b[?63;4c\x1b[?2;0;2000;1250S\x1b[?2;0;4096;4096S\x1b[?63;4c",
       true, false, 2000, 1250, 25, 50, 1280, 2},
      {"xterm", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", false, false, 0, 0, 0, 0, 640, 1},
      {"foot", "\x1b[?62;4;22c\x1b[4;350;560t\x1b[6;14;7t\x1b[?62;4;22c", true, false, 560, 350, 7, 14,
       448, 0},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c\x1b[4;450;720t\x1b[6;18;9t\x1b[?62;c", false, true, 720,
       450, 9, 18, 576, 0},
      {"tmux", "\x1b[?1;2c", false, false, 0, 0, 0, 0, 640, 1},
      {"cells only", "\x1b[?62;4c\x1b[6;20;10t\x1b[?62;4c", true, false, 800, 500, 10, 20, 640, 1},
      // Its graphics geometry, current and maximum, is far larger than its text area: only a
      // maximum. The cells of 11x23 hold the whole picture and a row.
      {"a terminal that overstates its graphics area",
       "\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c\x1b[?2;0;16384;16384S\x1b[?2;0;16384;16384S"
       "\x1b[4;575;880t\x1b[6;23;11t\x1b[?62;4;22c",
       true, true, 880, 575, 11, 23, 640, 1},
  };
  for (const TerminalCase& c : cases) {
    TerminalAnswers answers = answers_of(c.replies, c.name);
    EXPECT_EQ(answers.sixel, c.sixel) << c.name;
    EXPECT_EQ(answers.kitty, c.kitty) << c.name;
    // The rows come before the columns here. The two zeros stand for a system that gives no window
    // pixels, so that only the replies can supply a size.
    PictureArea area = picture_area(answers, 25, 80, 0, 0);
    EXPECT_EQ(area.width, c.area_width) << c.name;
    EXPECT_EQ(area.height, c.area_height) << c.name;
    EXPECT_EQ(area.cell_width, c.cell_width) << c.name;
    EXPECT_EQ(area.cell_height, c.cell_height) << c.name;
    PictureFit fit = fit_picture(area);
    EXPECT_EQ(fit.width, c.fit_width) << c.name;
    EXPECT_EQ(fit.factor, c.factor) << c.name;
    if (fit.width > 0) {
      // Whole-number proof of 4:3, for enlarged and reduced fits alike.
      EXPECT_EQ(fit.width * 3, fit.height * 4) << c.name;
    }
  }
}

// Sizes beyond a real screen (16384 pixels a side) are no size: the next source is taken; and a
// graphics geometry larger than the text area that other replies give is only a maximum.
struct SizeCase {
  const char* name;
  std::string replies;
  int window_width, window_height;  // TIOCGWINSZ's pixels, at 80x25 cells
  int area_width, area_height, cell_width, cell_height;
  int fit_width, factor;
};

// Expected sizes of 0 go with a fit of 640 and factor 1, as fit_picture falls back to the plain
// picture for an unknown area. In the 16384 case the cell is 16384 / 25 = 655 high, which leaves
// 15729 rows; the width allows 16384 / 640 = 25 and the height 32, so the factor is 25 and the
// width 16000.
TEST(TerminalReplies, SizesBySourceAndBound) {
  const SizeCase cases[] = {
      {"graphics geometry of 2^31: no size", "\x1b[?2;0;2147483648;2147483648S\x1b[?2;0;16384;16384S",
       0, 0, 0, 0, 0, 0, 640, 1},
      {"graphics geometry of 2^31, then TIOCGWINSZ", "\x1b[?2;0;2147483648;2147483648S", 960, 600, 960,
       600, 12, 24, 640, 1},
      {"CSI 14 t of 99999999999: the cells", "\x1b[4;99999999999;99999999999t\x1b[6;20;10t", 0, 0, 800,
       500, 10, 20, 640, 1},
      {"CSI 16 t of 9999999: TIOCGWINSZ", "\x1b[6;9999999;9999999t", 1600, 1000, 1600, 1000, 20, 40,
       1280, 2},
      {"cells whose 80 columns pass a real screen", "\x1b[6;300;300t", 0, 0, 0, 0, 0, 0, 640, 1},
      {"TIOCGWINSZ of 65535x65535", "", 65535, 65535, 0, 0, 0, 0, 640, 1},
      {"16384 is still a screen", "", 16384, 16384, 16384, 16384, 204, 655, 16000, 25},
      {"a maximum beyond a real screen is no limit", "\x1b[?2;0;99999;99999S\x1b[4;1000;1280t", 0, 0,
       1280, 1000, 16, 40, 1280, 2},
      {"overstated graphics area, no CSI 16 t", "\x1b[?2;0;16384;16384S\x1b[?2;0;16384;16384S\x1b[4;575;880t",
       0, 0, 880, 575, 11, 23, 640, 1},
      {"overstated graphics area, TIOCGWINSZ only", "\x1b[?2;0;16384;16384S\x1b[?2;0;16384;16384S", 880,
       575, 880, 575, 11, 23, 640, 1},
      {"a graphics maximum smaller than the text area limits the picture",
       "\x1b[?2;0;1000;1000S\x1b[?2;0;1000;1000S\x1b[4;1250;2000t", 0, 0, 2000, 1250, 25, 50, 640, 1},
  };
  for (const SizeCase& c : cases) {
    TerminalAnswers answers = answers_of(c.replies, c.name);
    PictureArea area = picture_area(answers, 25, 80, c.window_width, c.window_height);
    EXPECT_EQ(area.width, c.area_width) << c.name;
    EXPECT_EQ(area.height, c.area_height) << c.name;
    EXPECT_EQ(area.cell_width, c.cell_width) << c.name;
    EXPECT_EQ(area.cell_height, c.cell_height) << c.name;
    PictureFit fit = fit_picture(area);
    EXPECT_EQ(fit.width, c.fit_width) << c.name;
    EXPECT_EQ(fit.factor, c.factor) << c.name;
  }
  // A resize keeps the cell: its area is the cells times the cell, none beyond a real screen.
  PictureArea area = picture_area(answers_of("\x1b[6;23;11t", "resize"), 25, 80, 0, 0);
  // 100 columns of 11 pixels and 30 rows of 23 give the 1100x690 expected below.
  PictureArea wider = resized_area(area, 30, 100);
  EXPECT_EQ(wider.width, 1100);
  EXPECT_EQ(wider.height, 690);
  EXPECT_EQ(wider.cell_height, 23);
  // 65535 columns of 11 pixels are 720885, far beyond 16384, so the area must come back unknown
  // rather than cut down to the limit.
  PictureArea huge = resized_area(area, 65535, 65535);
  EXPECT_EQ(huge.width, 0);
  EXPECT_EQ(fit_picture(huge).width, 640);
  // 65535x65535 cells (TIOCGWINSZ) times a cell of 9999999: no product wraps, no size.
  PictureArea wrapped = picture_area(answers_of("\x1b[6;9999999;9999999t", "cells"), 65535, 65535, 0, 0);
  // screen_side already turns the cell of 9999999 into 0 before it is multiplied, and with no
  // window pixels or geometry to fall back on, the cell stays unknown as well.
  EXPECT_EQ(wrapped.width, 0);
  EXPECT_EQ(wrapped.cell_width, 0);
}

// With empty answers the window pixels are the first source that has both sides, and the cell
// follows from them: 1000 / 25 = 40.
TEST(TerminalReplies, WindowPixelsAreTheLastResort) {
  TerminalAnswers answers;
  PictureArea area = picture_area(answers, 25, 80, 1600, 1000);
  EXPECT_EQ(area.width, 1600);
  EXPECT_EQ(area.cell_height, 40);
  EXPECT_EQ(fit_picture(area).factor, 2);  // 1600 x (1000 - 40)
}

// Each sequence misses for its own reason: a geometry reply with status 3, a graphics answer with
// another id, a size report of a kind that is not stored, and an arrow key too short to be a
// reply. The return value is not checked, because the first and third are recognised but store
// nothing.
TEST(TerminalReplies, OtherSequencesAreNoAnswers) {
  TerminalAnswers answers;
  const std::string others[] = {"\x1b[?2;3;0S", "\x1b_Gi=5;OK\x1b\\", "\x1b[8;25;80t", "\x1b[A"};
  for (const std::string& other : others)
    take_terminal_reply(answers, reinterpret_cast<const unsigned char*>(other.data()), other.size());
  EXPECT_FALSE(answers.kitty);
  EXPECT_EQ(answers.graphics_width, 0);
  EXPECT_EQ(answers.area_width, 0);
  EXPECT_EQ(answers.attributes_replies, 0);
}

// The last byte is a lone Escape, which could also begin another sequence. It comes out as a
// character only because next is told that the input has ended.
TEST(TerminalReplies, KeysAroundRepliesStayKeys) {
  // Typed ahead, between and after the replies: 'a', Up, 'b', Escape; the replies are no keys.
  std::string bytes = "a\x1b[A\x1b_Gi=31;OK\x1b\\b\x1b[?62;4c\x1b";
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::vector<ConsoleKey::Kind> kinds;
  std::string characters;
  ConsoleKey key;
  while (decoder.next(key, true)) {
    kinds.push_back(key.kind);
    if (key.kind == ConsoleKey::CHARACTER) characters += static_cast<char>(key.character);
  }
  std::vector<ConsoleKey::Kind> expected = {ConsoleKey::CHARACTER, ConsoleKey::EXTENDED,
                                            ConsoleKey::REPLY,     ConsoleKey::CHARACTER,
                                            ConsoleKey::REPLY,     ConsoleKey::CHARACTER};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(characters, "ab\x1b");
}

// ESC _ is also how kitty's answer begins, so the same two bytes must wait while more may come,
// and count as a key once nothing follows.
TEST(TerminalReplies, AltUnderscoreStaysAKey) {
  std::string bytes = "\x1b_";
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  ConsoleKey key;
  EXPECT_FALSE(decoder.next(key, false));
  ASSERT_TRUE(decoder.next(key, true));
  EXPECT_EQ(key.kind, ConsoleKey::EXTENDED);
}

TEST(PictureReduction, CurvesWinTheirBlocks) {
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT, 0);
  // One block of 2x2 at the half size holds each mix.
  struct Mix { uint8_t colours[4]; uint8_t wanted; };
  // The colours are listed left to right, upper row first. The last mix shows that the axis
  // outranks an ordinary colour, and the one before it that an ordinary colour outranks the
  // background.
  const Mix mixes[] = {{{0, 0, 0, 0}, 0},   {{0, 15, 0, 0}, 15}, {{15, 5, 0, 0}, 5},
                       {{5, 15, 11, 0}, 11}, {{2, 0, 0, 0}, 2},   {{15, 2, 0, 0}, 15}};
  int block = 0;
  for (const Mix& mix : mixes) {
    // Block n takes columns 2n and 2n + 1 of the top two rows, so its result is pixel n of the
    // reduced picture's first row.
    int x = block * 2;
    pixels[x] = mix.colours[0];
    pixels[x + 1] = mix.colours[1];
    pixels[GRAPHICS_WIDTH + x] = mix.colours[2];
    pixels[GRAPHICS_WIDTH + x + 1] = mix.colours[3];
    ++block;
  }
  // Factor 0 is what sends fitted_pixels down the reducing path; with 1 or more it would enlarge
  // instead.
  PictureFit half{320, 240, 0};
  std::vector<uint8_t> reduced = fitted_pixels(pixels.data(), half);
  for (size_t i = 0; i < std::size(mixes); ++i) EXPECT_EQ(reduced[i], mixes[i].wanted) << i;
  // A one-pixel curve across the screen stays unbroken at 412x309.
  std::vector<uint8_t> curve(GRAPHICS_WIDTH * GRAPHICS_HEIGHT, 0);
  // The curve goes from corner to corner, from row 0 to row 639 * 3 / 4 = 479, with one pixel in
  // each column.
  for (int x = 0; x < GRAPHICS_WIDTH; ++x) curve[(x * 3 / 4) * GRAPHICS_WIDTH + x] = 11;
  PictureFit fit{412, 309, 0};
  std::vector<uint8_t> small = fitted_pixels(curve.data(), fit);
  // It is enough to find the curve somewhere in each column, as its exact row depends on how the
  // blocks fall.
  for (int x = 0; x < fit.width; ++x) {
    bool found = false;
    for (int y = 0; y < fit.height; ++y) found = found || small[static_cast<size_t>(y) * fit.width + x] == 11;
    EXPECT_TRUE(found) << "column " << x;
  }
}

// The pixel at column 3, row 1 must fill columns 6 and 7 of rows 2 and 3. The 8x4 corner that is
// checked also holds its neighbours, so a block that is too large or shifted would be seen.
TEST(PictureReduction, EnlargedByAWholeFactor) {
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT, 0);
  pixels[GRAPHICS_WIDTH + 3] = 11;
  std::vector<uint8_t> big = fitted_pixels(pixels.data(), PictureFit{1280, 960, 2});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(big[static_cast<size_t>(y) * 1280 + x], (y / 2 == 1 && x / 2 == 3) ? 11 : 0);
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
  // Factors 1, 2 and 3 divide the six rows of a band, so blocks end on its edge. With 4 and 7
  // blocks run across the edge, and one source row has to be drawn in two bands.
  for (int factor : {1, 2, 3, 4, 7}) {
    PictureFit fit{GRAPHICS_WIDTH * factor, GRAPHICS_HEIGHT * factor, factor};
    std::vector<uint8_t> big = fitted_pixels(pixels.data(), fit);
    // Comparing the bytes, and not just the decoded pixels, also proves that runs and dropped
    // blank ends come out the same when the factor is applied in the encoder.
    EXPECT_EQ(encode_sixel(pixels.data(), GRAPHICS_WIDTH, GRAPHICS_HEIGHT, palette, factor),
              encode_sixel(big.data(), fit.width, fit.height, palette))
        << factor;
  }
}

TEST(KittyPicture, ChunksCarryThePngInBase64) {
  uint8_t pixels[4] = {0, 11, 5, 15};
  Rgb palette[16];
  standard_palette(palette);
  std::string png;
  ASSERT_EQ(encode_png_picture(pixels, 2, 2, palette, png), 0);
  // Byte 0 of a PNG's signature is not a letter, so the name is looked for from byte 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // kitty_picture does not look into its input, so plain filler will do to get past one chunk:
  // 3334 groups of four characters make three chunks of 4096 and one of 1048.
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
  // A library name that cannot be loaded must be reported by name, and the encoder must return its
  // own code for it instead of failing in some other way.
  EXPECT_FALSE(png_library_loads("libpng-not-here.so.16", reason));
  EXPECT_NE(reason.find("libpng-not-here.so.16"), std::string::npos) << reason;
  EXPECT_EQ(encode_png_picture(pixels, 2, 2, palette, png, "libpng-not-here.so.16"),
            PNG_LIBRARY_MISSING);
#endif
}

TEST(KittyPicture, ThePictureCoversWholeRowsInStripsOfWholeRows) {
  EXPECT_EQ(picture_rows(PictureFit{640, 480, 1}, 23), 21);  // 480 = 20 rows of 23 and 20 px
  EXPECT_EQ(picture_rows(PictureFit{1280, 960, 2}, 32), 30);
  EXPECT_EQ(picture_rows(PictureFit{576, 432, 0}, 18), 24);
  EXPECT_EQ(picture_rows(PictureFit{640, 480, 1}, 0), 30);  // cells unknown: taken as 16 high
  EXPECT_EQ(kitty_strip_height(PictureFit{640, 480, 1}, 23), 480);       // one strip
  // The budget of 2097152 pixels over 1920 * 64 = 122880 for each text row gives 17 whole rows.
  EXPECT_EQ(kitty_strip_height(PictureFit{1920, 1440, 3}, 64), 17 * 64);  // about 2 M pixels
  // One text row is 16000 * 655 = 10480000 pixels, already over the budget, so the division gives
  // 0 and the minimum of one row applies.
  EXPECT_EQ(kitty_strip_height(PictureFit{16000, 12000, 25}, 655), 655);  // one row at least
  EXPECT_EQ(kitty_strip_height(PictureFit{1280, 960, 2}, 0), 960);
  // A strip's rows are those rows of the enlarged picture.
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 16);
  PictureFit fit{1920, 1440, 3};
  std::vector<uint8_t> whole = fitted_pixels(pixels.data(), fit);
  // 1088 is where a second strip of 17 rows of 64 begins, and 352 rows are left up to 1440. At
  // factor 3, row 1088 is the last of its block, so the strip starts with a row whose block began
  // in the strip before.
  std::vector<uint8_t> strip = enlarged_rows(pixels.data(), fit, 1088, 352);
  EXPECT_TRUE(std::equal(strip.begin(), strip.end(), whole.begin() + 1088 * 1920));
  EXPECT_EQ(strip.size(), 352u * 1920);
}

// Replies that are cut off, broken or too long must leave no trace in the answers. In the third
// case the 4 belongs to the cut-off DA1, so sixel stays false, and only the complete one after it
// is counted.
TEST(TerminalReplies, AMalformedReplySaysNothingAndTheNextIsStillRead) {
  struct MalformedCase {
    const char* name;
    std::string replies;
    bool kitty, sixel;
    int attributes_replies;
  };
  const std::vector<MalformedCase> cases = {
      {"kitty's answer with no end", "\x1b_Gi=31;OK", false, false, 0},
      {"kitty's answer cut short by DA1", "\x1b_Gi=31;OK\x1b[?62;4c", false, true, 1},
      {"DA1 cut short by DA1", "\x1b[?62;4\x1b[?64;22c", false, false, 1},
      {"DA1 with invalid UTF-8 inside", "\x1b[?62;\xd0;4c", false, false, 0},
      {"DA1 longer than the decoder keeps", "\x1b[?62;4" + std::string(300, ';') + "c", false, false,
       0},
  };
  for (const MalformedCase& c : cases) {
    TerminalAnswers answers;
    TerminalKeyDecoder decoder;
    ConsoleKey key;
    // Read by reads of the room there is; at the end nothing more comes.
    for (size_t at = 0; at <= c.replies.size();) {
      // Never adds more than the decoder has room for; the 300 semicolons are there to go past
      // what it keeps.
      size_t count = std::min(c.replies.size() - at, decoder.room());
      decoder.add(reinterpret_cast<const unsigned char*>(c.replies.data() + at), count);
      at += count;
      // Only the last piece may be decoded as final. Said earlier, it would make the decoder give
      // up on a reply whose rest is still to be added.
      bool no_more_coming = at == c.replies.size();
      while (decoder.next(key, no_more_coming)) {
        ASSERT_EQ(key.kind, ConsoleKey::REPLY) << c.name;
        take_terminal_reply(answers, decoder.reply(), decoder.reply_length());
      }
      // The loop's condition still holds when at equals the size, so this is what ends it.
      if (no_more_coming) break;
    }
    EXPECT_EQ(answers.kitty, c.kitty) << c.name;
    EXPECT_EQ(answers.sixel, c.sixel) << c.name;
    EXPECT_EQ(answers.attributes_replies, c.attributes_replies) << c.name;
  }
}
}  // namespace
