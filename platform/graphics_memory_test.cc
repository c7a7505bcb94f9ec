#include "platform/graphics_memory.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "tests/test_support.h"

namespace {
TEST(WindowScale, TheLargestWholeFactorInsideTheUsableArea) {
  struct Case {
    long work_width, work_height, frame_width, frame_height;
    int expected;
  };
  const Case cases[] = {
      {1024, 768, 6, 29, 1},     // 2x would be 1286 wide
      {1600, 1200, 6, 29, 2},
      {1286, 989, 6, 29, 2},     // 2x with its frame fits exactly
      {1285, 989, 6, 29, 1},     // one pixel too narrow
      {1286, 988, 6, 29, 1},     // one pixel too low
      {3840, 2120, 16, 39, 4},   // a 4K screen less a taskbar: the height decides
      {2560, 1400, 16, 39, 2},   // 3x across, 2x down
      {800, 600, 6, 29, 1},
      {640, 480, 6, 29, 1},      // too small even for 1x: still 1x
      {0, 0, 6, 29, 1},          // no work area reported
      {1920, 1080, 0, 0, 2},     // a desktop's usable bounds, no frame (the SDL window)
      {1280, 960, 0, 0, 2},      // 2x exactly
      {1279, 960, 0, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_scale(c.work_width, c.work_height, c.frame_width, c.frame_height),
              c.expected)
        << c.work_width << "x" << c.work_height;
}

// A console that counts what graphics asks of it.
class CountingConsole : public ScriptedConsole {
 public:
  CountingConsole() : ScriptedConsole({}) {}
  void clear_whole_screen() override { ++screen_clears; }
  int screen_clears = 0;
};

// A device ready for drawing, in colour 15 with a thin solid pen. The console is declared first
// because the device keeps a reference to it: members are built in this order and destroyed in
// reverse.
struct Initialised {
  CountingConsole console;
  MemoryGraphics graphics{console};
  Initialised() {
    int driver = 0, mode = 0;
    graphics_detect(graphics, driver, mode);
    graphics_init(graphics, driver, mode, "");
  }
};

// Counts over the whole screen, so lines drawn earlier in the same test are included.
int count_of(const MemoryGraphics& g, int colour) {
  int count = 0;
  for (int i = 0; i < GRAPHICS_WIDTH * GRAPHICS_HEIGHT; ++i) count += g.pixels()[i] == colour;
  return count;
}

TEST(MemoryGraphics, DetectionAndInitGiveTheClearedScreen) {
  CountingConsole console;
  MemoryGraphics graphics(console);
  EXPECT_EQ(graphics_max_x(graphics), 0);
  EXPECT_EQ(graphics_max_y(graphics), 0);
  int driver = 0, mode = 0;
  graphics_init(graphics, driver, mode, "");  // driver 0: the device detects by itself
  EXPECT_EQ(driver, GRAPHICS_FRAMEBUFFER);
  EXPECT_EQ(mode, GRAPHICS_MODE_640X480);
  EXPECT_TRUE(graphics.initialised());
  EXPECT_EQ(graphics_max_x(graphics), 639);
  EXPECT_EQ(graphics_max_y(graphics), 479);
  EXPECT_EQ(count_of(graphics, 0), 640 * 480);

  // Driver 7 is not 0, so init does no detection; it finds the code unknown and replaces it with
  // GRAPHICS_NOT_FOUND.
  int wrong_driver = 7, wrong_mode = 0;
  MemoryGraphics other(console);
  graphics_init(other, wrong_driver, wrong_mode, "");
  EXPECT_EQ(wrong_driver, GRAPHICS_NOT_FOUND);
  EXPECT_FALSE(other.initialised());
}

constexpr const char* DEVICE_ERROR_LINE = "BGI Error: Graphics not initialized (use InitGraph)";

// Every drawing operation before init (and after close) ends the run with the device's error.
TEST(MemoryGraphics, DrawingWhileUninitialisedEndsTheRunWithExitCode1) {
  const std::vector<std::function<void(Graphics&)>> operations = {
      [](Graphics& g) { graphics_background(g, 7); },
      [](Graphics& g) { graphics_colour(g, 15); },
      [](Graphics& g) { graphics_line_style(g, 0, 0, 3); },
      [](Graphics& g) { graphics_line(g, 0, 0, 10, 10); },
  };
  // Each operation gets a new device and console for both states, before init and after close, so
  // exactly one report is expected each time.
  for (const auto& operation : operations) {
    CountingConsole console;
    MemoryGraphics graphics(console);
    RunEnd end{};
    RUN_END_OF(operation(graphics), end);
    EXPECT_EQ(end.kind, RunEnd::REPORTED);
    EXPECT_EQ(end.exit_code, EXIT_GRAPHICS_FAILURE);
    EXPECT_EQ(console.reports, std::vector<std::string>{DEVICE_ERROR_LINE});

    Initialised device;
    graphics_close(device.graphics);
    // Emptied so that the exit code of the first half cannot satisfy the check of the second.
    end = RunEnd{};
    RUN_END_OF(operation(device.graphics), end);
    EXPECT_EQ(end.exit_code, EXIT_GRAPHICS_FAILURE);
    EXPECT_EQ(device.console.reports, std::vector<std::string>{DEVICE_ERROR_LINE});
  }
}

TEST(MemoryGraphics, BackgroundRecoloursIndexZeroOnly) {
  Initialised device;
  MemoryGraphics& g = device.graphics;
  graphics_colour(g, 0);
  graphics_line(g, 0, 0, 9, 0);  // drawn in colour 0: shows the background too
  graphics_colour(g, 12);
  graphics_line(g, 0, 1, 9, 1);
  // Set after the lines are drawn, to show that the change reaches what is already on the screen:
  // row 0 holds index 0 and turns to colour 7, row 1 holds 12 and keeps its colour.
  graphics_background(g, 7);
  EXPECT_EQ(g.shown(5, 0), STANDARD_PALETTE[7]);
  EXPECT_EQ(g.shown(5, 1), STANDARD_PALETTE[12]);
  EXPECT_EQ(g.shown(300, 300), (Rgb{170, 170, 170}));
  EXPECT_EQ(g.pixel(300, 300), 0);
  graphics_background(g, 16);  // ignored
  graphics_background(g, -1);  // ignored
  EXPECT_EQ(g.background_colour(), 7);
  graphics_colour(g, 16);  // ignored: lines stay light red
  graphics_line(g, 0, 2, 9, 2);
  EXPECT_EQ(g.pixel(5, 2), 12);
}

TEST(MemoryGraphics, RefusedLineStylesChangeNothing) {
  Initialised device;
  MemoryGraphics& g = device.graphics;
  // Thick is set first so that the refused calls can be noticed: had either taken effect, the next
  // line would be one pixel wide.
  graphics_line_style(g, 0, 0, 3);
  graphics_line_style(g, 5, 0, 1);  // style above 4: refused
  graphics_line_style(g, 0, 0, 4);  // thickness above 3: refused
  graphics_line(g, 100, 100, 200, 100);
  // Both end points are drawn, so x from 100 to 200 is 101 pixels, in three rows. The thin line
  // below adds one more row of 101.
  EXPECT_EQ(count_of(g, 15), 3 * 101);
  graphics_line_style(g, 0, 0, 1);
  graphics_line(g, 100, 200, 200, 200);
  EXPECT_EQ(count_of(g, 15), 4 * 101);
  graphics_line_style(g, 4, 0xFF00, 1);  // the pattern of style 4: 8 on, 8 off
  graphics_line(g, 0, 300, 15, 300);
  // The pattern is used from its highest bit: 0xFF00 draws x from 0 to 7 and leaves 8 to 15 empty.
  EXPECT_EQ(g.pixel(7, 300), 15);
  EXPECT_EQ(g.pixel(8, 300), 0);
  ASSERT_EQ(g.lines().size(), 3u);
  EXPECT_TRUE(g.lines()[0].thick);
  EXPECT_FALSE(g.lines()[1].thick);
}

// A new empty folder in the temporary directory.
std::string new_folder() {
  std::string path = make_temp_path();
  // A file at that path would keep the directory from being created, so it is removed first.
  remove_file(path);
  std::filesystem::create_directory(path);
  return path;
}

// Reads a PNG as 8-bit RGB through libpng's simple interface.
std::vector<uint8_t> read_rgb(const std::string& path, unsigned& width, unsigned& height) {
  // The order matters to libpng: the version is set before the header is read, and the format
  // before PNG_IMAGE_SIZE, which works from the header's width and height and the chosen format.
  // On failure the result is empty and width and height keep the caller's values.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return rgb;
}

TEST(MemoryGraphics, CloseWritesThePictureAndEmptiesTheTextScreen) {
  std::string path = make_temp_path();
  CountingConsole console;
  MemoryGraphics g(console, PictureFiles{path, ""});
  int driver = 0, mode = 0;
  graphics_init(g, driver, mode, "");
  graphics_background(g, 7);
  graphics_colour(g, 11);
  graphics_line(g, 0, 0, 639, 479);
  graphics_colour(g, 5);
  graphics_line(g, 0, 479, 639, 0);
  Rgb expected[640 * 480];
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) expected[y * 640 + x] = g.shown(x, y);
  graphics_close(g);
  EXPECT_FALSE(g.initialised());
  EXPECT_EQ(console.screen_clears, 1);
  graphics_close(g);  // a second close does nothing
  EXPECT_EQ(console.screen_clears, 1);

  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb = read_rgb(path, width, height);
  remove_file(path);
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  int differing = 0;
  for (int i = 0; i < 640 * 480; ++i)
    differing += !(Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]} == expected[i]);
  EXPECT_EQ(differing, 0);
}
// Both pictures at once: the PNG and the SVG with one line a segment; a picture that cannot be
// written ends the run with EXIT_PICTURE_REFUSED and its reason, after graphics mode was left.
TEST(MemoryGraphics, PicturesOfBothKindsAndAPictureThatCannotBeWritten) {
  std::string folder = new_folder();
  CountingConsole console;
  MemoryGraphics g(console, PictureFiles{folder + "/p.png", folder + "/p.svg"});
  int driver = 0, mode = 0;
  graphics_init(g, driver, mode, "");
  graphics_line(g, 0, 0, 639, 479);
  graphics_line_style(g, 0, 0, 3);
  graphics_line(g, 10, 400, 600, 400);
  graphics_close(g);
  std::string svg = read_bytes(folder + "/p.svg");
  size_t lines = 0;
  for (size_t at = svg.find("<line"); at != std::string::npos; at = svg.find("<line", at + 1)) ++lines;
  EXPECT_EQ(lines, 2u);
  unsigned width = 0, height = 0;
  EXPECT_EQ(read_rgb(folder + "/p.png", width, height).size(), 640u * 480u * 3u);

  CountingConsole other;
  MemoryGraphics unwritable(other, PictureFiles{folder + "/missing/p.png", ""});
  graphics_init(unwritable, driver, mode, "");
  RunEnd end{};
  RUN_END_OF(graphics_close(unwritable), end);
  EXPECT_EQ(end.exit_code, EXIT_PICTURE_REFUSED);
  EXPECT_NE(shown_message(end.diagnostic).find("cannot write the picture '" + folder + "/missing/p.png': No such file"),
            std::string::npos)
      << end.diagnostic;
  EXPECT_FALSE(unwritable.initialised());
  EXPECT_EQ(other.screen_clears, 1);
  std::filesystem::remove_all(folder);
}

// A PNG picture asked for where libpng cannot be opened: the run ends with EXIT_PICTURE_REFUSED
// and says why, after graphics mode was left; no file is made.
TEST(MemoryGraphics, APngPictureWithoutLibpngEndsTheRunWith73) {
#ifdef SPLINE_PNG_LINKED
  GTEST_SKIP() << "libpng is linked into this build";
#endif
  std::string folder = new_folder();
  CountingConsole console;
  PictureFiles pictures{folder + "/p.png", "", "libpng-not-here.so.16"};
  MemoryGraphics g(console, pictures);
  int driver = 0, mode = 0;
  graphics_init(g, driver, mode, "");
  graphics_line(g, 0, 0, 639, 479);
  RunEnd end{};
  RUN_END_OF(graphics_close(g), end);
  EXPECT_EQ(end.exit_code, EXIT_PICTURE_REFUSED);
  EXPECT_NE(shown_message(end.diagnostic).find("cannot write the picture '" + folder +
                                "/p.png': libpng cannot be loaded (libpng-not-here.so.16"),
            std::string::npos)
      << end.diagnostic;
  EXPECT_FALSE(g.initialised());
  EXPECT_EQ(console.screen_clears, 1);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}
}  // namespace
