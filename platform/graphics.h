// The graphics device: a 640x480 screen of 16 colour indices with a background remap, solid lines
// 1 or 3 pixels wide clipped at the edges, and the uninitialised state of program entry, in which a
// drawing operation writes the device's error line at the console's cursor and ends the run (exit 1).
#pragma once

#include <string>

constexpr int GRAPHICS_NOT_FOUND = -2;  // driver code of graphics_detect when no adapter is there

// The pictures of the screen a device writes when graphics mode is left (empty names: none).
struct PictureFiles {
  std::string png;
  std::string svg;
  std::string png_library{};  // the libpng to open for the PNG picture (empty: the system's)
  bool by_variable = false;   // named by SPLINE_PLOT_PNG (the dialogue's), not by --png or --svg
  bool any() const { return !png.empty() || !svg.empty(); }
};

// Where the plot may show when graphics mode is on: a window, else the console's terminal
// (automatic), a window only, the terminal only.
enum class PlotIn { automatic, window, terminal };

// Where the window may open, as the settings of the run have it (task/settings.h), for every
// system's window.
struct WindowSettings {
  bool display_named = false;  // POSIX: a display (or, for tests, an SDL video driver) is named
  bool wayland_named = false;  // POSIX: a Wayland display is named: tried after X
  std::string trace_path;      // not empty: "presented <monotonic clock's ns>" appended per frame
  PlotIn plot_in = PlotIn::automatic;
  bool multiplexer = false;    // the terminal is a multiplexer's (tmux, screen): no pictures reach through
  bool window_wanted = false;  // the run waits for a key after the plot (the dialogue, --plot)
  std::string display_name{};  // POSIX: the display named, as its variable says it ("DISPLAY=:1")
  std::string sdl_library{};   // POSIX, for tests: the SDL library to load (empty: the system's)
};

class Graphics {
 public:
  virtual ~Graphics() = default;
  virtual void detect(int& driver, int& mode) = 0;
  virtual void init(int& driver, int& mode, const char* driver_path) = 0;
  virtual int max_x() = 0;
  virtual int max_y() = 0;
  virtual void background(int colour) = 0;
  virtual void colour(int colour) = 0;
  virtual void line_style(int style, unsigned pattern, int thickness) = 0;
  // Coordinates are kept wide: what lies beyond the screen is clipped, never wrapped.
  virtual void line(long long x1, long long y1, long long x2, long long y2) = 0;
  virtual void close() = 0;
};

inline void graphics_detect(Graphics& g, int& driver, int& mode) { g.detect(driver, mode); }
inline void graphics_init(Graphics& g, int& driver, int& mode, const char* path) {
  g.init(driver, mode, path);
}
inline int graphics_max_x(Graphics& g) { return g.max_x(); }
inline int graphics_max_y(Graphics& g) { return g.max_y(); }
inline void graphics_background(Graphics& g, int colour) { g.background(colour); }
inline void graphics_colour(Graphics& g, int colour) { g.colour(colour); }
inline void graphics_line_style(Graphics& g, int style, unsigned pattern, int thickness) {
  g.line_style(style, pattern, thickness);
}
inline void graphics_line(Graphics& g, long long x1, long long y1, long long x2, long long y2) {
  g.line(x1, y1, x2, y2);
}
inline void graphics_close(Graphics& g) { g.close(); }
