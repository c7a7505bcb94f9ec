// The graphics device of a machine with no graphics adapter (no display to open a window on):
// detection finds nothing, and the first drawing operation ends the run with the device's error.
#pragma once

#include "platform/console.h"
#include "platform/graphics.h"

class AbsentGraphics : public Graphics {
 public:
  explicit AbsentGraphics(Console& console) : console_(console) {}
  void detect(int& driver, int& mode) override;
  void init(int& driver, int& mode, const char* driver_path) override;
  int max_x() override { return 0; }
  int max_y() override { return 0; }
  void background(int) override { not_initialised(); }
  void colour(int) override { not_initialised(); }
  void line_style(int, unsigned, int) override { not_initialised(); }
  void line(long long, long long, long long, long long) override { not_initialised(); }
  void close() override {}

 private:
  [[noreturn]] void not_initialised();
  Console& console_;
};

// The device's own error for a drawing operation before a successful init: the line at the
// console's cursor, then exit code 1. Shared by every graphics realization.
[[noreturn]] void graphics_not_initialised(Console& console);
