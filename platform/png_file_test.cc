// The PNG pictures read back through libpng, in every build that writes them (the Windows build's
// libpng linked in, its file put in place by the Windows picture file).
#include "platform/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/raster.h"
#include "tests/test_support.h"

namespace {
namespace fs = std::filesystem;

// A new empty folder for one test, removed with all it holds.
struct Folder {
  std::string path;
  Folder() : path(make_temp_path()) {
    remove_file(path);
    fs::create_directory(path);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(path))
      result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }
};

// The colour indices of a 640x480 test picture: bands of every colour and a diagonal.
std::vector<uint8_t> test_pixels() {
  std::vector<uint8_t> pixels(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pixels[y * 640 + x] = x == y ? 15 : (x / 40 + y / 30) % 16;
  return pixels;
}

TEST(PngPicture, LibpngReadsBackTheIndexedPicturePixelForPixel) {
  Folder folder;
  std::string path = folder / "plot.png";
  write_bytes(path, "old picture");
  const std::vector<uint8_t> pixels = test_pixels();
  Rgb palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = STANDARD_PALETTE[i];
  palette[0] = STANDARD_PALETTE[1];  // the background colour shown by index 0
  ASSERT_EQ(write_png_picture(path, pixels.data(), 640, 480, palette), 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plot.png"});

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  EXPECT_EQ(image.colormap_entries, 16u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  int differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i)
    differing += !(Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]} == palette[pixels[i]]);
  EXPECT_EQ(differing, 0);
  // The same picture in memory (the terminal's pictures) is the file's bytes.
  std::string encoded;
  ASSERT_EQ(encode_png_picture(pixels.data(), 640, 480, palette, encoded), 0);
  EXPECT_EQ(encoded, read_bytes(path));
}

// libpng is opened only when a picture is written; one that cannot be opened (a system without
// it) is ELIBACC with the loader's reason, and the file at the path keeps its bytes.
TEST(PngPicture, ALibpngThatCannotBeOpenedIsElibaccAndLeavesTheOldFile) {
#ifdef SPLINE_PNG_LINKED
  GTEST_SKIP() << "libpng is linked into this build";
#endif
  Folder folder;
  std::string path = folder / "plot.png";
  write_bytes(path, "old picture");
  const std::vector<uint8_t> pixels = test_pixels();
  std::string reason;
  EXPECT_EQ(write_png_picture(path, pixels.data(), 640, 480, STANDARD_PALETTE,
                              "libpng-not-here.so.16", &reason),
            PNG_LIBRARY_MISSING);
  EXPECT_NE(reason.find("libpng-not-here.so.16"), std::string::npos) << reason;
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plot.png"});
  EXPECT_EQ(read_bytes(path), "old picture");
  // The system's libpng by its name, as by default.
  EXPECT_EQ(write_png_picture(path, pixels.data(), 640, 480, STANDARD_PALETTE, "libpng16.so.16"),
            0);
  EXPECT_NE(read_bytes(path), "old picture");
}

// A picture refused before libpng writes (libpng's own failed write: picture_file_test.cc).
TEST(PngPicture, AFailedPictureLeavesTheOldFile) {
  Folder folder;
  std::string path = folder / "plot.png";
  write_bytes(path, "old picture");
  const std::vector<uint8_t> pixels = test_pixels();
  EXPECT_EQ(write_png_picture(path, pixels.data(), 0, 480, STANDARD_PALETTE), EINVAL);
  EXPECT_EQ(write_png_picture(path, nullptr, 640, 480, STANDARD_PALETTE), EINVAL);
  EXPECT_EQ(
      write_png_picture(folder / "missing/plot.png", pixels.data(), 640, 480, STANDARD_PALETTE),
      ENOENT);
  EXPECT_EQ(read_bytes(path), "old picture");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plot.png"});
}
}  // namespace
