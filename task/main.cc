// Program entry: the command line read, the last nets installed, the console and the graphics
// device picked for where the program runs, and what the program's run ends with returned.
// On Windows: the command line and the environment as UTF-8, the Windows console for the dialogue
// and the command line's key wait when standard input is a console (else the headless one), the
// plot in a window of the desktop.
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_headless.h"
#include "platform/last_nets.h"
#include "platform/limits.h"
#include "task/command_line.h"
#include "task/program.h"
#ifdef _WIN32
#include "platform/windows/console_windows.h"
#include "platform/windows/graphics_windows.h"
#include "platform/windows/text_file_windows.h"
#else
#include "platform/posix/console_terminal.h"
#include "platform/posix/graphics_sdl.h"
#include "platform/posix/text_file_posix.h"
#endif

namespace {
constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

#ifdef _WIN32
// The arguments as the system has them (UTF-16), in UTF-8: the program's names are UTF-8 inside.
std::vector<std::string> utf8_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8_text(wide[i], std::wcslen(wide[i])));
  LocalFree(wide);
  return arguments;
}

// A variable of the environment in UTF-8; absent: false.
bool environment_value(const char* name, std::string& value) {
  std::wstring wide_name;
  if (!utf16_name(name, wide_name)) return false;
  const wchar_t* wide = _wgetenv(wide_name.c_str());
  if (wide == nullptr) return false;
  value = utf8_text(wide, std::wcslen(wide));
  return true;
}
#else
bool environment_value(const char* name, std::string& value) {
  const char* found = std::getenv(name);
  if (found == nullptr) return false;
  value = found;
  return true;
}
#endif

// The dialogue's picture: SPLINE_PLOT_PNG, an SVG when its name ends in ".svg".
PictureFiles dialogue_pictures() {
  PictureFiles pictures;
  std::string name;
  if (!environment_value("SPLINE_PLOT_PNG", name) || name.empty()) return pictures;
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".svg") == 0)
    pictures.svg = name;
  else
    pictures.png = name;
  return pictures;
}
#ifndef _WIN32
// Where the window may open: a display named (an SDL_VIDEODRIVER variable chooses a driver of its
// own, for tests), Wayland besides X, the frame trace of SPLINE_PLOT_TRACE.
// --plot-in, else SPLINE_PLOT_IN (the dialogue's only way), else automatic; a multiplexer's
// terminal by TMUX, STY or a TERM of screen* or tmux*.
WindowSettings window_settings(bool window, const std::string& plot_in, Messages& messages) {
  WindowSettings settings;
  std::string where = plot_in;
  const char* variable = std::getenv("SPLINE_PLOT_IN");
  if (where.empty() && variable != nullptr && *variable != '\0') {
    where = variable;
    if (!plot_in_value(where)) {
      messages.warning("SPLINE_PLOT_IN='" + where + "' is none of auto, window, terminal: auto");
      where.clear();
    }
  }
  settings.plot_in = where == "window"     ? PlotIn::window
                     : where == "terminal" ? PlotIn::terminal
                                           : PlotIn::automatic;
  const char* term = std::getenv("TERM");
  settings.multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr ||
                         (term != nullptr && (std::strncmp(term, "screen", 6) == 0 ||
                                              std::strncmp(term, "tmux", 4) == 0));
  bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  settings.display_named = window && (std::getenv("DISPLAY") != nullptr || wayland ||
                                      std::getenv("SDL_VIDEODRIVER") != nullptr);
  settings.wayland_named = wayland;
  const char* trace = std::getenv("SPLINE_PLOT_TRACE");
  if (trace != nullptr) settings.trace_path = trace;
  return settings;
}
#endif
}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_streams();
  SystemTextFiles files;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  std::vector<std::string> arguments = utf8_arguments();
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  CommandLine line = parse_command_line(static_cast<int>(pointers.size()), pointers.data());
#else
  CommandLine line = parse_command_line(argc, argv);
#endif
  check_named_files(line, files);
  if (line.action == CommandLine::HELP || line.action == CommandLine::VERSION) {
    std::string text = line.action == CommandLine::HELP ? usage_text() : version_line();
    return write_standard(STANDARD_OUTPUT, text.data(), text.size()) == 0 ? EXIT_NORMAL
                                                                     : RUNTIME_DISK_WRITE;
  }
  if (line.action == CommandLine::USAGE_ERROR) {
    write_standard(STANDARD_ERROR, line.error.data(), line.error.size());
    return EXIT_USAGE;
  }
  RunRequest& request = line.request;
  if (request.dialogue) request.pictures = dialogue_pictures();
  // For tests only: the libpng that a PNG picture opens (a name that cannot be loaded stands for a
  // system without it).
  if (std::string library; environment_value("SPLINE_PNG_LIBRARY", library))
    request.pictures.png_library = library;

  install_last_nets();
#ifdef _WIN32
  // The dialogue is drawn on the console when standard input is one; a scripted run (input from
  // a pipe or a file) gets the headless console. The command line's key wait reads the console
  // raw, drawing nothing, unless the nodes come from standard input. The plot opens a window for the dialogue and the key wait
  // (not with --plot-in=terminal or SPLINE_PLOT_IN=terminal: this console shows no pictures);
  // SPLINE_PLOT_TRACE, for tests, traces its frames.
  // A report for a console standard output is shown in the report's encoding.
  files.set_report_cp866(!request.utf8);
  std::unique_ptr<WindowsConsole> windows_console;
  if (request.dialogue || (request.key_wait && !line.input_is_standard))
    windows_console = WindowsConsole::open(request.dialogue);
  HeadlessConsole headless(files);
  Console& console = windows_console ? static_cast<Console&>(*windows_console) : headless;
  Messages messages;
  std::string plot_in = line.plot_in, trace;
  if (plot_in.empty()) environment_value("SPLINE_PLOT_IN", plot_in);
  environment_value("SPLINE_PLOT_TRACE", trace);
  WindowsGraphics graphics(console, request.pictures,
                           (request.dialogue || request.key_wait) && plot_in != "terminal", trace);
  return run_program(request, console, graphics, files, messages);
#else
  // The dialogue is drawn on a terminal; a scripted run (input from a pipe or a file) gets the
  // headless console, which reads its lines from standard input. The command line's key wait
  // reads the terminal raw, drawing nothing, unless the nodes come from standard input.
  std::unique_ptr<TerminalConsole> terminal;
  if (isatty(STDIN_FILENO) && (request.dialogue || (request.key_wait && !line.input_is_standard)))
    terminal = TerminalConsole::open(request.dialogue);
  HeadlessConsole headless(files);
  Console& console = terminal ? static_cast<Console&>(*terminal) : headless;
  Messages messages;
  SdlGraphics graphics(console, messages, request.pictures,
                       window_settings(request.dialogue || request.key_wait, line.plot_in, messages));
  // The dialogue's title screen waits for its Enter: SDL's video starts meanwhile (only when a
  // display is named), so that the plot later opens its window sooner.
  if (request.dialogue) console.set_wait_work(&graphics);
  return run_program(request, console, graphics, files, messages);
#endif
}
