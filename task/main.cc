// Program entry: picks the console and the graphics device for where the program runs, then the run.
#include <unistd.h>

#include <memory>

#include "platform/console_headless.h"
#include "platform/console_terminal.h"
#include "platform/graphics_absent.h"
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
  AbsentGraphics graphics(console);
  end_process(run_task(console, graphics));
}
