/*
 * Hands the memory screen to the console, which reads its pixels when drawing.
 */
#include "platform/web/graphics_web.h"

bool WebGraphics::open_screen() {
  console_.show_picture(this);
  return true;
}

void WebGraphics::screen_changed() { console_.picture_changed(); }

void WebGraphics::leave_screen() { console_.show_picture(nullptr); }
