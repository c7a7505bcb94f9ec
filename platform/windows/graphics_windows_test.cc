// The Windows window's pure parts: the screen's bitmap and its
// painting (through GDI into a bitmap in memory, read back pixel by pixel), and what keys mean.
#include "platform/windows/graphics_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/limits.h"

namespace {
// A palette whose 16 colours all differ from the standard one at index 0 (a blue background).
void test_palette(Rgb palette[16]) {
  for (int i = 0; i < 16; ++i) palette[i] = STANDARD_PALETTE[i];
  palette[0] = STANDARD_PALETTE[1];
}

TEST(WindowsScreenBitmap, EightBitsTopRowFirstWithTheShownColours) {
  Rgb palette[16];
  test_palette(palette);
  WindowsScreenBitmap bitmap;
  windows_screen_bitmap(palette, bitmap);
  EXPECT_EQ(bitmap.header.biSize, sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(bitmap.header.biWidth, GRAPHICS_WIDTH);
  EXPECT_EQ(bitmap.header.biHeight, -GRAPHICS_HEIGHT);
  EXPECT_EQ(bitmap.header.biPlanes, 1);
  EXPECT_EQ(bitmap.header.biBitCount, 8);
  EXPECT_EQ(bitmap.header.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(bitmap.header.biClrUsed, 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(bitmap.colours[i].rgbRed, palette[i].red) << i;
    EXPECT_EQ(bitmap.colours[i].rgbGreen, palette[i].green) << i;
    EXPECT_EQ(bitmap.colours[i].rgbBlue, palette[i].blue) << i;
    EXPECT_EQ(bitmap.colours[i].rgbReserved, 0) << i;
  }
}

// The screen painted into a 32-bit bitmap of the window's size: every pixel of it is the colour
// of its source pixel, at each scale (a flipped, shifted or smoothed picture differs somewhere).
TEST(WindowsPaintScreen, EveryPixelABlockOfItsColourAtEachScale) {
  std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT);
  for (int y = 0; y < GRAPHICS_HEIGHT; ++y)
    for (int x = 0; x < GRAPHICS_WIDTH; ++x)
      pixels[y * GRAPHICS_WIDTH + x] = static_cast<uint8_t>((x * 7 + y * 3 + x / 5 * y) % 16);
  pixels[0] = 14;                                    // top left
  pixels[GRAPHICS_WIDTH * GRAPHICS_HEIGHT - 1] = 0;  // bottom right, the background
  Rgb palette[16];
  test_palette(palette);
  for (int scale : {1, 2, 3}) {
    int width = GRAPHICS_WIDTH * scale, height = GRAPHICS_HEIGHT * scale;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC context = CreateCompatibleDC(nullptr);
    ASSERT_NE(context, nullptr);
    HBITMAP target = CreateDIBSection(context, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HGDIOBJ before = SelectObject(context, target);
    EXPECT_TRUE(windows_paint_screen(context, pixels.data(), palette, scale)) << scale;
    const auto* out = static_cast<const uint32_t*>(bits);
    long wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const Rgb& c = palette[pixels[(y / scale) * GRAPHICS_WIDTH + x / scale]];
        uint32_t wanted = (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
        if ((out[y * width + x] & 0xFFFFFF) != wanted && wrong++ < 5)
          ADD_FAILURE() << "scale " << scale << " pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0) << "scale " << scale;
    SelectObject(context, before);
    DeleteObject(target);
    DeleteDC(context);
  }
}

TEST(WindowsWindowKeys, AKeyDownBeforeItsCharacter) {
  struct Case {
    WPARAM key;
    bool ctrl;
    int expected;
  };
  const Case cases[] = {
      {VK_SHIFT, false, WINDOW_NO_KEY},    {VK_LCONTROL, true, WINDOW_NO_KEY},
      {VK_MENU, false, WINDOW_NO_KEY},     {VK_RWIN, false, WINDOW_NO_KEY},
      {VK_CAPITAL, false, WINDOW_NO_KEY},  {VK_NUMLOCK, false, WINDOW_NO_KEY},
      {VK_CANCEL, true, WINDOW_BREAK_KEY},  // ctrl+Break
      {VK_PAUSE, true, WINDOW_BREAK_KEY},   {VK_PAUSE, false, 0},
      {'Q', false, WINDOW_KEY_CHARACTER},  {'C', true, WINDOW_KEY_CHARACTER},  // Ctrl-C: a key, 3
      {VK_RETURN, false, WINDOW_KEY_CHARACTER}, {VK_F10, false, WINDOW_KEY_CHARACTER},
      {VK_LEFT, false, WINDOW_KEY_CHARACTER},  // no character follows: an extended code
  };
  for (const Case& c : cases)
    EXPECT_EQ(windows_window_key_down(c.key, c.ctrl), c.expected) << c.key << " ctrl " << c.ctrl;
}

TEST(WindowsWindowKeys, CharactersInCodePage866) {
  struct Case {
    wchar_t unit;
    int expected;
  };
  const Case cases[] = {
      {L'q', 'q'},        {L'Q', 'Q'},       {L'\r', KEY_ENTER},    {L'\x1B', KEY_ESCAPE},
      {L'\x03', KEY_CTRL_C}, {L'\x7F', KEY_BACKSPACE},              // Ctrl+Backspace's DEL
      {L'\u0416', 0x86},  {L'\u0451', 0xF1}, {L'\u2116', 0xFC},     // Ж ё №
      {L'\u20AC', 0},     {wchar_t(0xD83D), 0}, {wchar_t(0xDE00), 0},  // no such character; a surrogate
  };
  for (const Case& c : cases)
    EXPECT_EQ(windows_window_character(c.unit), c.expected) << int(c.unit);
}
}  // namespace
