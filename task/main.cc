// Program entry: picks the console and the graphics device for where the program runs, then the run.
#include <unistd.h>

#include <cstdlib>

#include "platform/console_headless.h"
#include "platform/graphics_sdl.h"
#include "platform/process.h"
#include "task/run_task.h"

int main() {
  install_signal_handlers();
  HeadlessConsole console;
  set_exit_console(&console);
  // The graphics device: a window when there is a display; else no adapter, or the memory
  // screen when a picture of the plot is asked for.
  const char* picture = std::getenv("SPLINE_PLOT_PNG");
  SdlGraphics graphics(console, picture != nullptr ? picture : "");
  set_exit_graphics(&graphics);
  end_process(run_task(console, graphics));
}
