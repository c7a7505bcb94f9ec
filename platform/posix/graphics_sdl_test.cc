#include "platform/posix/graphics_sdl.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/console_headless.h"
#include "platform/last_nets.h"
#include "platform/posix/x11_nets.h"
#include "platform/text_file_memory.h"
#include "tests/test_support.h"

namespace {
// Its standard input is in memory (made before the console that reads it): the keys come from the
// window, never from the test's own input.
struct InMemoryInput {
  MemoryTextFiles files;
};

class RecordingConsole : private InMemoryInput, public HeadlessConsole {
 public:
  RecordingConsole() : HeadlessConsole(files) {}
  void set_key_source(KeySource* source) override {
    HeadlessConsole::set_key_source(source);
    current = source;
  }
  KeySource* current = nullptr;
};

// The window device on SDL's offscreen driver (the environment's choice beats the device's own),
// fed with events as a desktop would send them.
class SdlWindow : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    int driver = 0, mode = 0;
    graphics_detect(graphics, driver, mode);
    ASSERT_EQ(driver, GRAPHICS_FRAMEBUFFER) << SDL_GetError();
    graphics_init(graphics, driver, mode, "");
    ASSERT_TRUE(graphics.initialised());
  }
  void TearDown() override {
    graphics_close(graphics);
    unsetenv("SDL_VIDEODRIVER");
    forget_break();
  }
  static void key_down(SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = code;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }

  RecordingConsole console;
  Messages messages;
  SdlGraphics graphics{console, messages, PictureFiles{}, WindowSettings{true, false, ""}};
};

TEST_F(SdlWindow, TheWindowIsTheConsolesKeySourceWhileItIsOpen) {
  EXPECT_EQ(console.current, &graphics);
  graphics_close(graphics);
  EXPECT_EQ(console.current, nullptr);
}

TEST_F(SdlWindow, KeysComeInOrderWithModifiersAloneSkipped) {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what the window sent while opening
  key_down(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  key_down(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);  // Ctrl-C: an ordinary key
  key_down(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  key_down(SDLK_b, SDL_SCANCODE_B, KMOD_LSHIFT);
  key_down(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK);
  key_down(SDLK_F10, SDL_SCANCODE_F10);
  key_down(SDLK_RETURN, SDL_SCANCODE_RETURN);
  // Drawing between the key presses and the wait loses none of them.
  graphics_background(graphics, 7);
  for (int i = 0; i < 100; ++i) graphics_line(graphics, i, 0, i, 479);
  EXPECT_EQ(graphics.poll_key(0), 3);
  EXPECT_EQ(graphics.poll_key(0), 'B');
  EXPECT_EQ(graphics.poll_key(0), 0);  // an extended key
  EXPECT_EQ(graphics.poll_key(0), '\r');
  EXPECT_EQ(graphics.poll_key(0), -1);
  EXPECT_FALSE(break_noted());
}

TEST_F(SdlWindow, CtrlPauseIsCtrlBreak) {
  key_down(SDLK_PAUSE, SDL_SCANCODE_PAUSE);  // Pause alone: an extended key
  EXPECT_EQ(graphics.poll_key(0), 0);
  EXPECT_FALSE(break_noted());
  key_down(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
  key_down(SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL);
  EXPECT_EQ(graphics.poll_key(0), -1);
  EXPECT_TRUE(break_noted());
}

TEST_F(SdlWindow, ClosingTheWindowCountsAsAKey) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  EXPECT_EQ(graphics.poll_key(0), 0);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(graphics.poll_key(0), 0);
}
// The early start (the console's wait work, while the title screen waits for its Enter) on SDL's
// offscreen driver: SDL's video runs from then on, the window opens only at the plot, and leaving
// graphics mode ends SDL's video as before.
class SdlEarlyStart : public testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
  RecordingConsole console;
  Messages messages;
};

TEST_F(SdlEarlyStart, TheTitleWaitStartsTheVideoAndThePlotOpensTheWindow) {
  SdlGraphics graphics{console, messages, PictureFiles{}, WindowSettings{true, false, ""}};
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  console.set_wait_work(&graphics);
  char line[8];
  console_read_line(console, line, sizeof line - 1);  // the title's Enter (standard input ended)
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << SDL_GetError();
  EXPECT_EQ(console.current, nullptr);  // no window yet
  EXPECT_EQ(SDL_GetKeyboardFocus(), nullptr);
  console_read_line(console, line, sizeof line - 1);  // a prompt: nothing more happens
  EXPECT_EQ(console.current, nullptr);
  EXPECT_TRUE(messages.empty());

  int driver = 0, mode = 0;
  graphics_detect(graphics, driver, mode);
  ASSERT_EQ(driver, GRAPHICS_FRAMEBUFFER);
  graphics_init(graphics, driver, mode, "");
  ASSERT_TRUE(graphics.initialised());
  EXPECT_EQ(console.current, &graphics);  // the window is open
  graphics_line(graphics, 0, 0, 639, 479);
  EXPECT_EQ(graphics.poll_key(0), -1);
  graphics_close(graphics);
  EXPECT_EQ(console.current, nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// With no display named the early start loads nothing and the plot finds no adapter, as ever.
TEST_F(SdlEarlyStart, WithoutADisplayNamedNothingStarts) {
  SdlGraphics graphics{console, messages, PictureFiles{}, WindowSettings{false, false, ""}};
  graphics.while_waiting();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  int driver = 0, mode = 0;
  graphics_detect(graphics, driver, mode);
  EXPECT_EQ(driver, GRAPHICS_NOT_FOUND);
}

// A driver that cannot start at the early start stays unavailable: the plot finds no adapter
// (the device's error line then follows as without the early start), and nothing is left running.
TEST_F(SdlEarlyStart, AVideoThatCannotStartIsRememberedForThePlot) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  SdlGraphics graphics{console, messages, PictureFiles{}, WindowSettings{true, false, ""}};
  graphics.while_waiting();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  int driver = 0, mode = 0;
  graphics_detect(graphics, driver, mode);
  EXPECT_EQ(driver, GRAPHICS_NOT_FOUND);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// A protocol error that the X library reports (BadWindow for a request about a window already
// gone) is no lost display: the error handler the nets install, before SDL starts and after the
// window is made, returns, and the process goes on.
TEST(DisplayNets, AnXProtocolErrorIsIgnored) {
  // As SDL loads it; closed however the test ends.
  std::unique_ptr<void, int (*)(void*)> x11(dlopen("libX11.so.6", RTLD_NOW), dlclose);
  if (x11 == nullptr) GTEST_SKIP() << "no libX11.so.6: " << dlerror();
  using IoHandler = int (*)(void*);
  auto set_io_handler =
      reinterpret_cast<IoHandler (*)(IoHandler)>(dlsym(x11.get(), "XSetIOErrorHandler"));
  auto set_error_handler = reinterpret_cast<XProtocolErrorHandler (*)(XProtocolErrorHandler)>(
      dlsym(x11.get(), "XSetErrorHandler"));
  ASSERT_NE(set_io_handler, nullptr);
  ASSERT_NE(set_error_handler, nullptr);
  for (bool (*install)() : {install_x_protocol_error_net, install_display_loss_net}) {
    ASSERT_TRUE(install());
    XProtocolErrorHandler installed = set_error_handler(nullptr);  // the library's own ones back
    set_io_handler(nullptr);
    ASSERT_EQ(installed, x_protocol_error_handler());
    alignas(8) unsigned char event[64] = {};  // room for an XErrorEvent; the handler reads none
    EXPECT_EQ(installed(nullptr, event), 0);  // returned: the process goes on
  }
}
}  // namespace
