// The graphics device where no display can show the plot (the Windows build, which has no window
// yet): as the window device without a display, the plot is drawn in memory for its pictures, and
// without a picture asked for detection finds no adapter (the graphics failure, exit code 1).
#pragma once

#include "platform/graphics_memory.h"

class NoDisplayGraphics : public MemoryGraphics {
 public:
  using MemoryGraphics::MemoryGraphics;

 protected:
  bool find_adapter() override { return picture_wanted(); }
  bool open_screen() override { return picture_wanted(); }
};
