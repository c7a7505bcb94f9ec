// The graphics device in a window of the desktop (SDL2 on X11 or Wayland): the memory screen shown
// scaled by a whole factor, and the window's keys for the console's key wait. Where no display can
// be opened, detection finds no adapter; with a picture file asked for, the device runs in memory.
// SDL's video can start before the plot (while_waiting, while the title screen waits for its
// Enter; on Wayland the window is made then too, hidden), the window still showing at plot time.
// The X display lost once SDL's video has started on X11 ends the process through the last nets;
// a compositor lost before the window is shown or while it is open (a quit from SDL with no close
// request) ends the run with EXIT_DISPLAY_LOST.
#pragma once

#include <string>

#include "platform/graphics_memory.h"
#include "platform/messages.h"

#include <memory>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;
struct SdlLibrary;

class SdlGraphics : public MemoryGraphics, public KeySource, public WaitWork,
                    public PictureSource {
 public:
  // pictures: see MemoryGraphics. Without a display named the plot is only drawn in memory for
  // its pictures (SDL is not loaded). messages: where the device says why no window appeared
  // when the plot is shown elsewhere; when nothing shows it, the graphics failure's line says why.
  SdlGraphics(Console& console, Messages& messages, PictureFiles pictures,
              WindowSettings settings);
  ~SdlGraphics() override;

  // Keys pressed in the window since it opened, in order, also those pressed while drawing.
  // Closing the window counts as a key (0); modifier keys alone are no key; ctrl+Pause notes
  // Ctrl-Break (platform/last_nets.h) and returns -1 like no key.
  int poll_key(int timeout_ms) override;

  // With a display named: SDL's video started now (on Wayland also its GL library and the window,
  // hidden, with its renderer: prepare_window), and on X11 the nets of a lost display installed;
  // the window shows at the plot. A display that cannot be reached is remembered: the plot finds
  // no adapter, as without this start. Nothing is shown and nothing ends the run here.
  void while_waiting() override;

  // The whole factor by which the window shows the screen (1 before a window is open).
  int scale() const { return scale_; }

  // What the console's terminal shows when no window could be: the memory screen.
  const uint8_t* picture_pixels() const override { return pixels(); }
  void picture_palette(Rgb palette[16]) const override { shown_palette(palette); }

 protected:
  bool find_adapter() override;
  bool open_screen() override;
  void screen_changed() override;
  void leave_screen() override;

 private:
  enum class Video { untried, available, unavailable };
  bool start_video();
  // On Wayland, while the title screen waits: the window made hidden (no role on the desktop, so
  // nothing shows), its renderer and texture, and the frame's way drawn once unseen; the plot
  // then only shows it. False, nothing kept, where that cannot be (the plot makes it as before).
  bool prepare_window();
  int display_scale() const;
  // Whether the console's terminal can show the plot (asked once; notes to the messages).
  bool terminal_picture();
  bool open_presentation(bool surface_first);
  void present();
  void close_window();
  int key_of(const union SDL_Event& event);

  // Why the window, then the terminal, could not show the plot: the graphics failure's line, or
  // with a picture file asked for, told to messages_ (the window's and the terminal's) once.
  std::string no_screen_reason() const override;
  void tell_reasons();
  // A reason kept as its pattern (marked for the catalogue) and values, put into words only when
  // it is said: a run that writes its picture instead says nothing and looks up no language.
  struct Reason {
    const char* pattern = nullptr;
    std::string values[2];
    bool empty() const { return pattern == nullptr; }
    std::string text() const;
  };
  Reason video_reason_;
  Reason window_reason_;
  Reason terminal_reason_;
  bool reasons_told_ = false;
  Messages& messages_;
  WindowSettings settings_;
  Video video_ = Video::untried;
  Video terminal_ = Video::untried;  // the console's terminal as the place of the picture
  bool in_terminal_ = false;         // the plot is shown there
  std::unique_ptr<SdlLibrary> library_;
  const SdlLibrary* sdl_ = nullptr;  // library_ once loaded
  SDL_Window* window_ = nullptr;
  bool prepared_ = false;              // window_ made ahead, hidden, not yet shown
  SDL_Surface* scaled_ = nullptr;      // the screen scaled, in the pixel format presented
  SDL_Renderer* renderer_ = nullptr;   // the renderer's path (drivers other than x11) ...
  SDL_Texture* texture_ = nullptr;     // ... or, both nullptr, the window surface's
  bool close_requested_ = false;
  int scale_ = 1;
  bool changed_ = false;
  int trace_fd_ = -1;
};
