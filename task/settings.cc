/*
 * Gathers the command line and the environment into one Settings value. read_settings starts from
 * the request's pictures, adds the dialogue's own, then fills the window part with the help of
 * plot_in and is_set. Warnings about values go to the message sink, and the run goes on.
 */
#include "task/settings.h"

#include "platform/environment.h"
#include "platform/translation.h"

namespace {
bool is_set(const char* name) {
  std::string value;
  return environment_value(name, value);
}

// The command line's value wins, and the variable is looked at only when that is empty. An unknown
// variable value is warned about and cleared, so it ends as automatic, like an empty one.
PlotIn plot_in(const CommandLine& line, Messages& messages) {
  std::string where = line.plot_in;
  if (where.empty() && environment_value("SPLINE_PLOT_IN", where) && !where.empty() &&
      !plot_in_value(where)) {
    messages.warning(
        filled(tr("SPLINE_PLOT_IN='%s' is none of auto, window, terminal: auto"), {from_outside(where)}));
    where.clear();
  }
  return where == "window" ? PlotIn::window : where == "terminal" ? PlotIn::terminal : PlotIn::automatic;
}
}  // namespace

Settings read_settings(const CommandLine& line, Messages& messages) {
  Settings settings;
  const RunRequest& request = line.request;
  settings.pictures = request.pictures;
  if (std::string name; request.dialogue) {
    settings.pictures.by_variable = true;
    // An empty value leaves the request's pictures as they are. The size test keeps size() - 4
    // from wrapping round on short names. The match is case-sensitive: "a.svg" goes to svg,
    // "a.SVG" to png.
    if (environment_value("SPLINE_PLOT_PNG", name) && !name.empty()) {
      if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".svg") == 0)
        settings.pictures.svg = name;
      else
        settings.pictures.png = name;
    }
  }
  if (std::string library; environment_value("SPLINE_PNG_LIBRARY", library))
    settings.pictures.png_library = library;

  WindowSettings& window = settings.window;
  window.window_wanted = request.dialogue || request.key_wait;
  window.plot_in = plot_in(line, messages);
  std::string term;
  environment_value("TERM", term);
  window.multiplexer = is_set("TMUX") || is_set("STY") || term.compare(0, 6, "screen") == 0 ||
                       term.compare(0, 4, "tmux") == 0;
  window.wayland_named = is_set("WAYLAND_DISPLAY");
  // Joins what is set in list order: "DISPLAY=:0 or WAYLAND_DISPLAY=wayland-0". This must come
  // before display_named, which tests the joined text for being empty.
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    std::string value;
    if (!environment_value(variable, value)) continue;
    if (!window.display_name.empty()) window.display_name += " or ";
    window.display_name += std::string(variable) + "=" + value;
  }
  // For tests only: the SDL library to load (a name that cannot be loaded stands for a system
  // without it).
  environment_value("SPLINE_SDL_LIBRARY", window.sdl_library);
  // A display is named by any of the three variables that display_name lists.
  window.display_named = window.window_wanted && !window.display_name.empty();
  environment_value("SPLINE_PLOT_TRACE", window.trace_path);
  return settings;
}
