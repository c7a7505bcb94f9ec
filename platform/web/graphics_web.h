// The web's graphics. The page's: the memory screen shown in the page's canvas through its console
// (platform/web/console_web.h) while graphics mode is on; the key wait takes a key or a click on
// the canvas. The node command's: no screen, as a system without a display, the plot drawn in
// memory only for the pictures asked for. Both fail as the memory graphics do.
#pragma once

#include <utility>

#include "platform/graphics_memory.h"

class WebGraphics : public MemoryGraphics, public PictureSource {
 public:
  WebGraphics(Console& console, PictureFiles pictures) : MemoryGraphics(console, std::move(pictures)) {}

  const uint8_t* picture_pixels() const override { return pixels(); }
  void picture_palette(Rgb palette[16]) const override { shown_palette(palette); }

 protected:
  bool open_screen() override;
  void screen_changed() override;
  void leave_screen() override;
};

class ScreenlessGraphics : public MemoryGraphics {
 public:
  ScreenlessGraphics(Console& console, PictureFiles pictures)
      : MemoryGraphics(console, std::move(pictures)) {}

 protected:
  bool find_adapter() override { return picture_wanted(); }
  bool open_screen() override { return picture_wanted(); }
};
