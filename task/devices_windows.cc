// The Windows devices: the dialogue drawn on the console when standard input is one; a scripted
// run (input from a pipe or a file) gets the headless console. The command line's key wait reads
// the console raw, drawing nothing, unless the nodes come from standard input. The plot opens a
// window for the dialogue and the key wait (not where the plot is to be on the terminal: this
// console shows no pictures). A report for a console standard output is shown in the report's
// encoding.
#include <memory>

#include "platform/console_headless.h"
#include "platform/windows/console_windows.h"
#include "platform/windows/graphics_windows.h"
#include "task/devices.h"
#include "task/program.h"

int run_with_system_devices(CommandLine& line, const Settings& settings, SystemTextFiles& files,
                            Messages& messages) {
  RunRequest& request = line.request;
  files.set_report_cp866(!request.utf8);
  std::unique_ptr<WindowsConsole> windows_console;
  if (request.dialogue || (request.key_wait && !line.input_is_standard))
    windows_console = WindowsConsole::open(request.dialogue);
  HeadlessConsole headless(files);
  Console* chosen = windows_console ? static_cast<Console*>(windows_console.get()) : &headless;
  Console& console = *chosen;
  WindowsGraphics graphics(console, messages, request.pictures, settings.window);
  return run_program(request, console, graphics, files, messages);
}
