// The graphics device over its own memory: a 640x480 screen of 16 colour indices with the device's
// state (initialised or not, background, colour, line style). Tests inspect it; the window device
// shows the same memory. Drawing before a successful init ends the run (the device's error line, exit code 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/raster.h"
#include "platform/translation.h"

constexpr int GRAPHICS_WIDTH = 640;
constexpr int GRAPHICS_HEIGHT = 480;
constexpr int GRAPHICS_FRAMEBUFFER = 1;  // driver code of the adapter that detection finds
constexpr int GRAPHICS_MODE_640X480 = 0;

// One graphics_line call as the device was asked for it.
struct DrawnLine {
  long long x1, y1, x2, y2;
  int colour;
  bool thick;
};

// The graphics failure's line for standard error: why the plot could not be shown, then how to
// have it as a picture (the dialogue's variable, else the command line's option). One line, so
// that a terminal's last screen above it stays in view.
std::string graphics_failure_hint(const std::string& reason, const PictureFiles& pictures);

// What every window that shows the memory screen shares: the largest whole factor by which the
// screen and the window's frame fit the usable area (1 at least, also when none is known), and the
// line of the frame trace for tests ("presented <ns>\n", its length returned).
int window_scale(long usable_width, long usable_height, long frame_width, long frame_height);
int frame_trace_line(char (&line)[64], long long nanoseconds);

class MemoryGraphics : public Graphics {
 public:
  // pictures: written when graphics mode is left; one that cannot be written ends the run with
  // EXIT_PICTURE_REFUSED and the reason.
  explicit MemoryGraphics(Console& console, PictureFiles pictures = {});

  void detect(int& driver, int& mode) override;
  // Any driver path is accepted: this device needs no driver file.
  void init(int& driver, int& mode, const char* driver_path) override;
  int max_x() override;
  int max_y() override;
  void background(int colour) override;  // 0..15; others are ignored
  void colour(int colour) override;      // 0..15; others are ignored
  // Styles 0 solid, 1 dotted, 2 centre, 3 dashed, 4 the pattern's 16 bits; thickness 3 is thick,
  // 0..2 normal. A style above 4 or a thickness above 3 (or below 0) is refused.
  void line_style(int style, unsigned pattern, int thickness) override;
  void line(long long x1, long long y1, long long x2, long long y2) override;
  // Back to text mode: the pictures are written (when asked for), the console's screen emptied.
  void close() override;

  bool initialised() const { return initialised_; }
  int pixel(int x, int y) const { return pixels_[y * GRAPHICS_WIDTH + x]; }
  const uint8_t* pixels() const { return pixels_; }
  // The colour the user sees at a pixel: index 0 shows the background colour.
  Rgb shown(int x, int y) const;
  void shown_palette(Rgb palette[16]) const;
  int background_colour() const { return background_; }
  const std::vector<DrawnLine>& lines() const { return lines_; }

 protected:
  // Hooks of a device that shows the memory somewhere. find_adapter answers detection;
  // open_screen switches the display to graphics (false: init fails, the device stays
  // uninitialised); screen_changed follows every change of what is shown; leave_screen is the
  // last step of close.
  virtual bool find_adapter() { return true; }
  virtual bool open_screen() { return true; }
  virtual void screen_changed() {}
  virtual void leave_screen() {}
  // Why nothing could show the plot, for the graphics failure's one line ("no display").
  virtual std::string no_screen_reason() const { return tr("no display"); }

  bool picture_wanted() const { return pictures_.any(); }
  const std::string& png_library() const { return pictures_.png_library; }
  Console& console_;

 private:
  void require_initialised();

  PictureFiles pictures_;
  bool initialised_ = false;
  int background_ = 0;
  int colour_ = 15;
  Pen pen_{15, false, 0xFFFF};
  std::vector<DrawnLine> lines_;
  uint8_t pixels_[GRAPHICS_WIDTH * GRAPHICS_HEIGHT];  // cleared by init: untouched (no page faults) in a run that never plots
};
