#include "platform/posix/graphics_sdl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/last_nets.h"
#include "platform/posix/x11_nets.h"
#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/translation.h"
#include "platform/posix/sdl_library.h"
#include "platform/posix/wayland_nets.h"

namespace {
constexpr int NO_KEY = -1;
constexpr int BREAK_KEY = -2;

// Keys that only change others (and the locks) give no key of their own.
bool modifier_only(SDL_Scancode code) {
  return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) ||
         code == SDL_SCANCODE_CAPSLOCK || code == SDL_SCANCODE_NUMLOCKCLEAR ||
         code == SDL_SCANCODE_SCROLLLOCK || code == SDL_SCANCODE_MODE;
}

// The character of a key as the keyboard would give it (letters with shift and ctrl; other
// printable keys unshifted), 0 for a key with an extended code, NO_KEY or BREAK_KEY.
int character_of(const SDL_Keysym& key) {
  if (modifier_only(key.scancode)) return NO_KEY;
  bool ctrl = (key.mod & KMOD_CTRL) != 0;
  if (key.sym == SDLK_PAUSE || key.scancode == SDL_SCANCODE_PAUSE) return ctrl ? BREAK_KEY : 0;
  if (key.sym == SDLK_KP_ENTER) return '\r';
  if (key.sym >= 'a' && key.sym <= 'z') {
    if (ctrl) return key.sym - 'a' + 1;
    bool upper = ((key.mod & KMOD_SHIFT) != 0) != ((key.mod & KMOD_CAPS) != 0);
    return upper ? key.sym - 'a' + 'A' : key.sym;
  }
  if (key.sym == SDLK_RETURN || key.sym == SDLK_ESCAPE || key.sym == SDLK_BACKSPACE ||
      key.sym == SDLK_TAB || (key.sym >= ' ' && key.sym < 127))
    return key.sym;
  return 0;
}

// Text from outside (a variable's value, a library's error) as a message may hold it: at most 120
// bytes, marked so that the sink shows its control characters escaped.
std::string bounded(const char* text) {
  std::string out(text != nullptr ? text : "");
  if (out.size() > 120) out.resize(120);
  return from_outside(out);
}

long long monotonic_nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
}  // namespace

SdlGraphics::SdlGraphics(Console& console, Messages& messages, PictureFiles pictures,
                         WindowSettings settings)
    : MemoryGraphics(console, std::move(pictures)), messages_(messages),
      settings_(std::move(settings)) {}

SdlGraphics::~SdlGraphics() {
  close_window();
  if (video_ == Video::available) sdl_->Quit();
}

bool SdlGraphics::start_video() {
  if (video_ == Video::untried) {
    // With no display named there is nothing to open: SDL and its libraries stay unloaded.
    bool display_named = settings_.display_named && settings_.plot_in != PlotIn::terminal;
    if (settings_.plot_in != PlotIn::terminal) video_reason_ = {marked("no display"), {}};
    if (display_named && library_ == nullptr) {
      library_ = std::make_unique<SdlLibrary>();
      std::string why;
      if (!load_sdl_library(*library_, settings_.sdl_library, why)) {
        library_.reset();
        video_reason_ = {marked("no window: libSDL2 cannot be loaded (%s)"), {bounded(why.c_str())}};
      }
    }
    sdl_ = display_named ? library_.get() : nullptr;
    if (sdl_ == nullptr) {
      video_ = Video::unavailable;
      return false;
    }
    // Only a real display will do: with no hint SDL would settle for its offscreen driver.
    // (An SDL_VIDEODRIVER variable of the environment still wins, for tests.)
    sdl_->SetHint(SDL_HINT_VIDEODRIVER, settings_.wayland_named ? "x11,wayland" : "x11");
    // Ctrl-C and termination stay with the run's own handlers.
    sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // X protocol errors ignored from the start to SDL's very end, where it closes its connections.
    install_x_protocol_error_net();
    if (sdl_->Init(SDL_INIT_VIDEO) == 0) {
      video_ = Video::available;
      video_reason_ = {};
      const char* driver = sdl_->GetCurrentVideoDriver();
      if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        // SDL has its connection now: a display lost from here on (while the user types at a
        // prompt, say) ends the process as during the plot. Installed again with the window.
        install_display_loss_net();
      } else if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
        // The renderer's GL library (EGL and the driver behind it) loaded now, not at the first
        // frame; a failure here is the renderer's to report when the window opens.
        sdl_->GL_LoadLibrary(nullptr);
      }
    } else {
      video_ = Video::unavailable;
      video_reason_ = {marked("no display: %s cannot be opened (%s)"),
                       {bounded(settings_.display_name.c_str()), bounded(sdl_->GetError())}};
      sdl_->Quit();
    }
  }
  return video_ == Video::available;
}

void SdlGraphics::while_waiting() {
  if (start_video()) prepare_window();
}

// The scale of the window on the display's usable area.
int SdlGraphics::display_scale() const {
  SDL_Rect desktop;
  if (sdl_->GetDisplayUsableBounds(0, &desktop) != 0) return 1;
  return window_scale(desktop.w, desktop.h, 0, 0);
}

bool SdlGraphics::prepare_window() {
  const char* driver = sdl_->GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "wayland") != 0 || window_ != nullptr) return false;
  // A window with no role on the desktop until it is shown: the compositor shows nothing of it.
  // Made for GL, so that the renderer need not make it again.
  scale_ = display_scale();
  window_ = sdl_->CreateSdlWindow(PROGRAM_NAME, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  GRAPHICS_WIDTH * scale_, GRAPHICS_HEIGHT * scale_,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  if (window_ == nullptr || !open_presentation(false) || renderer_ == nullptr) {
    // The plot tries again as it would have, and says why it fails then.
    close_window();
    scale_ = 1;
    return false;
  }
  // The frame's way drawn once into the back buffer, never presented: the GL driver compiles its
  // shaders and takes its buffers now. The plot's present draws every pixel again.
  sdl_->UpdateTexture(texture_, nullptr, scaled_->pixels, scaled_->pitch);
  sdl_->RenderClear(renderer_);
  sdl_->RenderCopy(renderer_, texture_, nullptr, nullptr);
  sdl_->RenderFlush(renderer_);
  prepared_ = true;
  return true;
}

bool SdlGraphics::terminal_picture() {
  if (terminal_ == Video::untried) {
    terminal_ = Video::unavailable;
    if (settings_.plot_in == PlotIn::window) return false;
    if (!console_.on_terminal()) return false;
    if (settings_.multiplexer) {
      terminal_reason_ = {marked("pictures do not reach the terminal through tmux or screen"), {}};
      return false;
    }
    std::string note;
    if (console_.can_show_picture(png_library(), note))
      terminal_ = Video::available;
    else if (note.empty() && !break_noted() && termination_signal() == 0)  // a signal ended the question: no answer
      terminal_reason_ = {marked("the terminal shows no pictures"), {}};
    messages_.add(note);
  }
  return terminal_ == Video::available;
}

std::string SdlGraphics::Reason::text() const {
  return pattern != nullptr ? filled(tr(pattern), {values[0], values[1]}) : std::string();
}

std::string SdlGraphics::no_screen_reason() const {
  std::string reason;
  for (const Reason* part : {&video_reason_, &window_reason_, &terminal_reason_}) {
    if (part->empty()) continue;
    reason = reason.empty() ? part->text() : filled(tr("%s, and %s"), {reason, part->text()});
  }
  return reason.empty() ? tr("no display") : reason;
}

void SdlGraphics::tell_reasons() {
  if (reasons_told_) return;
  reasons_told_ = true;
  messages_.add(window_reason_.text());
  messages_.add(terminal_reason_.text());
}

bool SdlGraphics::find_adapter() { return start_video() || terminal_picture() || picture_wanted(); }

void SdlGraphics::screen_changed() {
  changed_ = true;
  if (in_terminal_) console_.picture_changed();
}

bool SdlGraphics::open_screen() {
  if (!start_video()) {  // no display: the console's terminal, or the picture drawn in memory
    in_terminal_ = terminal_picture();
    if (in_terminal_) console_.show_picture(this);
    if (!in_terminal_ && picture_wanted()) tell_reasons();
    return in_terminal_ || picture_wanted();
  }
  int scale = display_scale();
  if (prepared_) {
    prepared_ = false;
    // SDL would wait for ever for the answer of a compositor gone since the window was made.
    if (wayland_compositor_gone(*sdl_, window_)) end_run(EXIT_DISPLAY_LOST, display_lost_line());
    if (scale != scale_) close_window();  // the display changed meanwhile: made again below
  }
  scale_ = scale;
  // The presentation path, chosen once: on x11 the window surface with no GL context (the first
  // frame in 2 ms rather than 60); elsewhere (Wayland has no framebuffer of its own in SDL 2.26)
  // a streaming texture through the renderer SDL gives.
  const char* driver = sdl_->GetCurrentVideoDriver();
  bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
  if (x11) sdl_->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  bool made_ahead = window_ != nullptr;
  if (made_ahead)
    sdl_->ShowWindow(window_);
  else
    window_ = sdl_->CreateSdlWindow(PROGRAM_NAME, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    GRAPHICS_WIDTH * scale_, GRAPHICS_HEIGHT * scale_, SDL_WINDOW_SHOWN);
  if (window_ == nullptr || (!made_ahead && !open_presentation(x11))) {
    // No window that could ever be seen: no wait in front of it.
    window_reason_ = {marked("no window could be shown on the display (%s): %s"),
                      {driver != nullptr ? driver : tr("no video driver"), bounded(sdl_->GetError())}};
    close_window();
    in_terminal_ = terminal_picture();
    if (in_terminal_) {
      messages_.add(window_reason_.text());
      console_.show_picture(this);
    } else if (picture_wanted()) {
      tell_reasons();
    }
    return in_terminal_ || picture_wanted();
  }
  // SDL has loaded the X library and set its own handlers by now.
  if (x11) install_display_loss_net();
  if (!settings_.trace_path.empty())
    trace_fd_ = open(settings_.trace_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  console_.set_key_source(this);
  return true;
}

// The scaled screen and the way to show it: the window surface, or a streaming texture through the
// renderer; the one tried first, then the other. False when neither can present a frame.
bool SdlGraphics::open_presentation(bool surface_first) {
  int width = GRAPHICS_WIDTH * scale_;
  int height = GRAPHICS_HEIGHT * scale_;
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool surface = (attempt == 0) == surface_first;
    if (surface) {
      if (sdl_->GetWindowSurface(window_) == nullptr) continue;
      scaled_ = sdl_->CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
      if (scaled_ != nullptr) return true;
      continue;
    }
    renderer_ = sdl_->CreateRenderer(window_, -1, 0);
    if (renderer_ != nullptr)
      texture_ = sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ != nullptr)
      scaled_ = sdl_->CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (scaled_ != nullptr) return true;
    if (texture_ != nullptr) sdl_->DestroyTexture(texture_);
    if (renderer_ != nullptr) sdl_->DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
  }
  return false;
}

// The memory screen, each pixel a scale x scale block, onto the window.
void SdlGraphics::present() {
  changed_ = false;
  if (window_ == nullptr) return;
  SDL_Surface* target = renderer_ == nullptr ? sdl_->GetWindowSurface(window_) : nullptr;
  if (renderer_ == nullptr && target == nullptr) return;
  Rgb palette[16];
  shown_palette(palette);
  Uint32 mapped[16];
  for (int i = 0; i < 16; ++i)
    mapped[i] = sdl_->MapRGB(scaled_->format, palette[i].red, palette[i].green, palette[i].blue);
  const uint8_t* source = pixels();
  int width = GRAPHICS_WIDTH * scale_;
  for (int y = 0; y < GRAPHICS_HEIGHT; ++y) {
    auto* first_row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(scaled_->pixels) +
                                                static_cast<long>(y) * scale_ * scaled_->pitch);
    Uint32* out = first_row;
    for (int x = 0; x < GRAPHICS_WIDTH; ++x) {
      Uint32 value = mapped[source[y * GRAPHICS_WIDTH + x]];
      for (int i = 0; i < scale_; ++i) *out++ = value;
    }
    for (int copy = 1; copy < scale_; ++copy)
      std::memcpy(reinterpret_cast<uint8_t*>(first_row) + copy * scaled_->pitch, first_row,
                  static_cast<size_t>(width) * sizeof(Uint32));
  }
  if (renderer_ != nullptr) {
    sdl_->UpdateTexture(texture_, nullptr, scaled_->pixels, scaled_->pitch);
    sdl_->RenderClear(renderer_);
    sdl_->RenderCopy(renderer_, texture_, nullptr, nullptr);
    sdl_->RenderPresent(renderer_);
  } else {
    sdl_->BlitSurface(scaled_, nullptr, target, nullptr);
    sdl_->UpdateWindowSurface(window_);
  }
  if (trace_fd_ >= 0) {
    char line[64];
    int length = frame_trace_line(line, monotonic_nanoseconds());
    if (::write(trace_fd_, line, static_cast<size_t>(length)) < 0) {
      // A trace that cannot be written changes nothing of the run.
    }
  }
}

// What an event means for the key wait: a key's character, 0, NO_KEY or BREAK_KEY.
int SdlGraphics::key_of(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // After a close request it is the window's close; with none before it the display went.
      if (!close_requested_)
        end_run(EXIT_DISPLAY_LOST, display_lost_line());
      return 0;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        close_requested_ = true;
        return 0;
      }
      // A compositor may drop the frames before the window is shown: shown, exposed or sized
      // again, the window gets the whole screen once more.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        present();
      return NO_KEY;
    case SDL_KEYDOWN:
      return character_of(event.key.keysym);
    default:
      return NO_KEY;
  }
}

int SdlGraphics::poll_key(int timeout_ms) {
  if (window_ == nullptr) return NO_KEY;
  if (changed_) present();
  Uint32 start = sdl_->GetTicks();
  for (;;) {
    // Everything already queued first (SDL_PeepEvents, unlike a wait of 0 ms, does not stop at
    // the end of an earlier poll cycle), then a wait for the next event.
    sdl_->PumpEvents();
    SDL_Event event;
    int key = NO_KEY;
    while (key == NO_KEY &&
           sdl_->PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      key = key_of(event);
    int waited = static_cast<int>(sdl_->GetTicks() - start);
    if (key == NO_KEY && waited < timeout_ms &&
        sdl_->WaitEventTimeout(&event, timeout_ms - waited) != 0)
      key = key_of(event);
    if (key == BREAK_KEY) {
      note_break();
      return NO_KEY;
    }
    if (key != NO_KEY) return key;
    if (static_cast<int>(sdl_->GetTicks() - start) >= timeout_ms) return NO_KEY;
  }
}

void SdlGraphics::close_window() {
  if (trace_fd_ >= 0) ::close(trace_fd_);
  trace_fd_ = -1;
  if (scaled_ != nullptr) sdl_->FreeSurface(scaled_);
  scaled_ = nullptr;
  if (texture_ != nullptr) sdl_->DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_ != nullptr) sdl_->DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) sdl_->DestroyWindow(window_);
  window_ = nullptr;
}

void SdlGraphics::leave_screen() {
  if (in_terminal_) {
    messages_.add(console_.picture_note());  // the size last shown
    console_.show_picture(nullptr);
  }
  in_terminal_ = false;
  console_.set_key_source(nullptr);
  close_window();
  if (video_ == Video::available) sdl_->Quit();
  video_ = Video::untried;
}
