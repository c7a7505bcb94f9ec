// The POSIX devices: the dialogue drawn on a terminal; a scripted run (input from a pipe or a file)
// gets the headless console, which reads its lines from standard input. The command line's key
// wait reads the terminal raw, drawing nothing, unless the nodes come from standard input. The
// plot in a window through SDL2 where a display is named, else on the terminal or in memory.
#include <unistd.h>

#include <memory>

#include "platform/console_headless.h"
#include "platform/posix/console_terminal.h"
#include "platform/posix/graphics_sdl.h"
#include "task/devices.h"
#include "task/program.h"

int run_with_system_devices(CommandLine& line, const Settings& settings, SystemTextFiles& files,
                            Messages& messages) {
  RunRequest& request = line.request;
  std::unique_ptr<TerminalConsole> terminal;
  if (isatty(STDIN_FILENO) && (request.dialogue || (request.key_wait && !line.input_is_standard)))
    terminal = TerminalConsole::open(request.dialogue);
  HeadlessConsole headless(files);
  Console* chosen = terminal ? static_cast<Console*>(terminal.get()) : &headless;
  Console& console = *chosen;
  SdlGraphics graphics(console, messages, request.pictures, settings.window);
  // The dialogue's title screen waits for its Enter: SDL's video starts meanwhile (only when a
  // display is named), so that the plot later opens its window sooner.
  if (request.dialogue) console.set_wait_work(&graphics);
  return run_program(request, console, graphics, files, messages);
}
