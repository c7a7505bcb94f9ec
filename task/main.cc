// Program entry: picks the console and the graphics device for where the program runs, then the run.
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/console_headless.h"
#include "platform/console_terminal.h"
#include "platform/graphics_sdl.h"
#include "platform/process.h"
#include "task/run_task.h"

int main() {
  install_signal_handlers();
  // On a terminal the dialogue is drawn there; a scripted run (input from a pipe or a file) gets
  // the headless console, which reads its lines from standard input.
  std::unique_ptr<TerminalConsole> terminal = isatty(STDIN_FILENO) ? TerminalConsole::open() : nullptr;
  HeadlessConsole headless;
  Console& console = terminal ? static_cast<Console&>(*terminal) : headless;
  set_exit_console(&console);
  // The graphics device: a window when there is a display; else no adapter, or the memory
  // screen when a picture of the plot is asked for.
  const char* picture = std::getenv("SPLINE_PLOT_PNG");
  SdlGraphics graphics(console, picture != nullptr ? picture : "");
  set_exit_graphics(&graphics);
  end_process(run_task(console, graphics));
}
