// Program entry: picks the console and the graphics device for where the program runs, then the run.
#include <unistd.h>

#include "platform/console_headless.h"
#include "platform/graphics_absent.h"
#include "platform/process.h"
#include "task/run_task.h"

int main() {
  install_signal_handlers();
  HeadlessConsole console;
  set_exit_console(&console);
  AbsentGraphics graphics(console);
  end_process(run_task(console, graphics));
}
