// The page's console: the 80x25 cells drawn as text in the document (web/page.js), the keys typed
// on the page, the plot shown in its canvas while graphics mode is on. Each wait gives the page
// its turn (asyncify); Ctrl+C is the break. Nothing fails: the page shows what it is given.
#pragma once

#include <cstdint>

#include "platform/console_screen.h"

class WebConsole : public ConsoleScreen {
 public:
  WebConsole();
  ~WebConsole() override;
  WebConsole(const WebConsole&) = delete;
  WebConsole& operator=(const WebConsole&) = delete;

  // The page's standard output is its screen: a run-time error's line is written there.
  bool show_standard_output_text(const char* text, size_t length) override;
  // The last screen of the run stays on the page, as it stands at the end.
  void restore() override { present_if_changed(); }
  bool can_show_picture(const std::string& png_library, std::string& note) override;
  void show_picture(const PictureSource* source) override;
  void picture_changed() override { picture_dirty_ = true; }

 protected:
  ConsoleKey next_key() override;
  void discard_pending_keys() override;
  void present() override;
  void ring_bell() override;

 private:
  void draw_picture();
  const PictureSource* picture_ = nullptr;
  bool picture_dirty_ = false;
  uint16_t characters_[CONSOLE_ROWS * CONSOLE_COLUMNS];  // the cells' characters as UTF-16
  uint8_t attributes_[CONSOLE_ROWS * CONSOLE_COLUMNS];
  uint8_t rgba_[640 * 480 * 4];  // the picture as the canvas takes it
};

// The page's key as the console reads it: a code point, or one of these.
constexpr int WEB_KEY_EXTENDED = 0;  // a key with an extended code (an arrow, a function key)
constexpr int WEB_KEY_BREAK = -3;    // Ctrl+C while the dialogue has the focus
