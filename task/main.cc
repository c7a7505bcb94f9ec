// Program entry: picks the console and the graphics device for where the program runs, runs the
// task, and is the one place that ends a run: whatever end was raised, it is finished here.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/console_headless.h"
#include "platform/console_terminal.h"
#include "platform/graphics_sdl.h"
#include "platform/last_nets.h"
#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/text_file_system.h"
#include "task/run_task.h"

namespace {
// The end of every run that did not end in order, in a fixed order. The results file has handed
// over what was written (its owner, run_task, is gone); then graphics mode is left, the end's
// message shown, the terminal given back, and the lines for standard error follow.
int finish(const RunEnd& end, Console& console, Graphics& graphics, const std::string& unexpected) {
  graphics_close(graphics);
  if (end.kind == RunEnd::BREAK && !end.shown) console.show_break();
  if (end.kind == RunEnd::RUNTIME_ERROR) {
    char line[64];
    size_t length = format_runtime_error_line(end, line);
    if (!console.show_standard_output_text(line, length)) write_all(STDOUT_FILENO, line, length);
  }
  console.restore();
  if (end.kind == RunEnd::UNEXPECTED) {
    std::string line = UNEXPECTED_LINE_PREFIX + unexpected + "\n";
    write_all(STDERR_FILENO, line.data(), line.size());
  }
  return end.exit_code;
}
}  // namespace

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

  std::string unexpected;
  RunEnd end{RunEnd::REPORTED, EXIT_NORMAL};
  try {
    run_task(console, graphics, files);
    return EXIT_NORMAL;  // the console gives the terminal back as it goes
  } catch (const RunEnd& raised) {
    end = raised;
  } catch (const std::exception& failure) {
    end = RunEnd{RunEnd::UNEXPECTED, EXIT_UNEXPECTED};
    unexpected = failure.what();
  } catch (...) {
    end = RunEnd{RunEnd::UNEXPECTED, EXIT_UNEXPECTED};
    unexpected = "an exception of unknown type";
  }
  try {
    return finish(end, console, graphics, unexpected);
  } catch (...) {  // a fault while ending: the terminal still goes back
    console.restore();
    return end.exit_code;
  }
}
