/*
 * Moves cells, keys and pictures between the console and the page's JavaScript object Module.page.
 * Text goes out as two flat arrays whenever the cells are presented. A picture is only marked
 * dirty when it changes and is expanded to RGBA at the next key wait, so many changes between two
 * waits cost one drawing.
 */
#include "platform/web/console_web.h"

#include <emscripten.h>

#include "platform/cp866.h"
#include "platform/last_nets.h"

// The page's side: web/page.js (Module.page).
EM_JS(void, web_present, (const uint16_t* characters, const uint8_t* attributes, int columns,
                          int rows, int cursor_column, int cursor_row), {
  Module.page.present(characters, attributes, columns, rows, cursor_column, cursor_row);
});
// The one call here that suspends the C++ stack, until the page's promise settles.
EM_ASYNC_JS(int, web_next_key, (), { return await Module.page.nextKey(); });
EM_JS(void, web_discard_keys, (), { Module.page.discardKeys(); });
EM_JS(void, web_bell, (), { Module.page.bell(); });
EM_JS(void, web_show_canvas, (int on), { Module.page.showCanvas(on != 0); });
EM_JS(void, web_draw_picture, (const uint8_t* rgba, int width, int height), {
  Module.page.drawPicture(rgba, width, height);
});

WebConsole::WebConsole() { present(); }

WebConsole::~WebConsole() { web_show_canvas(0); }

bool WebConsole::show_standard_output_text(const char* text, size_t length) {
  write_over_screen(text, length);
  present_if_changed();
  return true;
}

bool WebConsole::can_show_picture(const std::string&, std::string&) { return true; }

// The pointer is borrowed: the source must live until another or null replaces it. Null also marks
// the text as changed, so that it is due to be presented again.
void WebConsole::show_picture(const PictureSource* source) {
  picture_ = source;
  picture_dirty_ = source != nullptr;
  web_show_canvas(source != nullptr ? 1 : 0);
  if (source == nullptr) changed_ = true;
}

void WebConsole::draw_picture() {
  Rgb palette[16];
  picture_->picture_palette(palette);
  const uint8_t* pixels = picture_->picture_pixels();
  for (int i = 0; i < 640 * 480; ++i) {
    // The mask keeps the index within the 16 colours: a pixel of 0x1F takes entry 15.
    const Rgb& colour = palette[pixels[i] & 15];
    rgba_[4 * i] = colour.red;
    rgba_[4 * i + 1] = colour.green;
    rgba_[4 * i + 2] = colour.blue;
    rgba_[4 * i + 3] = 255;
  }
  web_draw_picture(rgba_, 640, 480);
  picture_dirty_ = false;
}

ConsoleKey WebConsole::next_key() {
  if (picture_ != nullptr && picture_dirty_) draw_picture();
  int key = web_next_key();
  // Tested before the general negative case: -3 would otherwise return an empty key with no break
  // noted.
  if (key == WEB_KEY_BREAK) {
    note_break();
    return {};
  }
  if (key == WEB_KEY_EXTENDED) return {ConsoleKey::EXTENDED, 0};
  if (key < 0) return {};
  if (key < 0x80) return {ConsoleKey::CHARACTER, static_cast<unsigned char>(key)};
  // Beyond ASCII a key needs a code page 866 byte: U+0434 gives A4, while 0 means none and is
  // reported as LOST.
  unsigned char byte = cp866_from_unicode(static_cast<char32_t>(key));
  if (byte == 0) return {ConsoleKey::LOST, 0};
  return {ConsoleKey::CHARACTER, byte};
}

void WebConsole::discard_pending_keys() { web_discard_keys(); }

void WebConsole::present() {
  for (int row = 0; row < CONSOLE_ROWS; ++row)
    for (int column = 0; column < CONSOLE_COLUMNS; ++column) {
      const ConsoleCell& c = cells_[row][column];
      // As every console that shows cells shows it: control characters by their glyphs.
      char32_t code = cp866_glyph(c.character);
      // Row by row: with 80 columns, row 1, column 2 lands at 82.
      characters_[row * CONSOLE_COLUMNS + column] = static_cast<uint16_t>(code);
      attributes_[row * CONSOLE_COLUMNS + column] = c.attribute;
    }
  web_present(characters_, attributes_, CONSOLE_COLUMNS, CONSOLE_ROWS, cursor_column(),
              cursor_row());
  changed_ = false;
}

void WebConsole::ring_bell() { web_bell(); }
