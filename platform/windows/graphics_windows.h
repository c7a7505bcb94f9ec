// The graphics device in a window of the Windows desktop (GDI): the memory screen shown scaled by
// the largest whole factor the work area takes, and the window's keys for the console's key wait.
// Where no window can be made (no window station, no display), detection finds no adapter; with a
// picture asked for, the device runs in memory. The window lost under the run (destroyed from
// outside, the session ending) ends the run with EXIT_DISPLAY_LOST.
#pragma once

#include <windows.h>

#include <string>

#include "platform/graphics_memory.h"
#include "platform/messages.h"

// The pure parts, for tests (the window's scale: window_scale, platform/graphics_memory.h).

// The screen as a device-independent bitmap: 640x480, 8 bits a pixel (the colour indices as they
// are), top row first, the 16 colours shown.
struct WindowsScreenBitmap {
  BITMAPINFOHEADER header;
  RGBQUAD colours[16];
};
void windows_screen_bitmap(const Rgb palette[16], WindowsScreenBitmap& bitmap);
// The 640x480 colour indices in the palette's colours onto context at its top left, each pixel a
// scale x scale block. False when the system drew nothing.
bool windows_paint_screen(HDC context, const uint8_t* pixels, const Rgb palette[16], int scale);

// What a key down means for the key wait, before its character is known: WINDOW_KEY_CHARACTER
// (its character message decides), 0 (a key with an extended code), WINDOW_NO_KEY (a modifier or
// lock alone) or WINDOW_BREAK_KEY (Ctrl-Break, or ctrl+Pause).
constexpr int WINDOW_NO_KEY = -1;
constexpr int WINDOW_BREAK_KEY = -2;
constexpr int WINDOW_KEY_CHARACTER = -3;
int windows_window_key_down(WPARAM virtual_key, bool ctrl);
// A key's character message (UTF-16) as the key wait's character: code page 866, 0 for one the
// code page lacks.
int windows_window_character(wchar_t unit);

class WindowsGraphics : public MemoryGraphics, public KeySource {
 public:
  // pictures: see MemoryGraphics. A window may open where the run waits for a key and the plot is
  // not to be on the terminal (else the plot is only drawn in memory for its pictures); messages:
  // the device's notes. settings.trace_path, not empty:
  // "presented <ns>" appended for each frame painted (the performance counter's time), for tests.
  WindowsGraphics(Console& console, Messages& messages, PictureFiles pictures,
                  const WindowSettings& settings);
  ~WindowsGraphics() override;

  // Keys pressed in the window since it opened, in order. Closing the window counts as a key
  // (0); modifier keys alone are no key; Ctrl-Break notes the break (platform/last_nets.h) and
  // returns -1 like no key. The window lost ends the run with EXIT_DISPLAY_LOST.
  int poll_key(int timeout_ms) override;

  // The whole factor by which the window shows the screen (1 before a window is open).
  int scale() const { return scale_; }

 protected:
  bool find_adapter() override;
  bool open_screen() override;
  void screen_changed() override;
  void leave_screen() override;

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT on_message(UINT message, WPARAM w, LPARAM l);
  bool make_window();
  void paint();
  void destroy_window();
  // A key down taken from the queue: its key for the wait (its character message taken too).
  int key_of(const MSG& message);

  Messages& messages_;
  bool window_allowed_;
  std::wstring trace_path_;
  HWND window_ = nullptr;
  bool tried_ = false;
  bool destroying_ = false;
  bool close_requested_ = false;
  bool lost_ = false;
  bool changed_ = false;  // the screen changed since the window was last told
  int scale_ = 1;
};
