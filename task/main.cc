// Program entry: installs the last nets, picks the console and the graphics device for where the
// program runs, and returns what the program's run ends with.
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/console_headless.h"
#include "platform/console_terminal.h"
#include "platform/graphics_sdl.h"
#include "platform/last_nets.h"
#include "platform/text_file_system.h"
#include "task/program.h"

int main() {
  install_last_nets();
  SystemTextFiles files;
  // On a terminal the dialogue is drawn there; a scripted run (input from a pipe or a file) gets
  // the headless console, which reads its lines from standard input.
  std::unique_ptr<TerminalConsole> terminal = isatty(STDIN_FILENO) ? TerminalConsole::open() : nullptr;
  HeadlessConsole headless(files.standard_input());
  Console& console = terminal ? static_cast<Console&>(*terminal) : headless;
  // The graphics device: a window when there is a display; else no adapter, or the memory
  // screen when a picture of the plot is asked for.
  const char* picture = std::getenv("SPLINE_PLOT_PNG");
  SdlGraphics graphics(console, picture != nullptr ? picture : "");
  return run_program(console, graphics, files);
}
