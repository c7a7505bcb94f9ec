// The run's settings, read once from the command line and the environment for every system: the
// dialogue's picture, the libpng to open, where the plot may show. A value that cannot be used is
// a warning in the message sink and its default; nothing fails.
#pragma once

#include <string>

#include "platform/graphics.h"
#include "platform/messages.h"
#include "task/command_line.h"

struct Settings {
  // SPLINE_PLOT_PNG, the dialogue's only way to a picture (an SVG when its name ends in ".svg");
  // SPLINE_PNG_LIBRARY, for tests: the libpng a PNG picture opens (a name that cannot be loaded
  // stands for a system without it).
  PictureFiles pictures;
  // --plot-in, else SPLINE_PLOT_IN, else automatic; a multiplexer's terminal by TMUX, STY or a
  // TERM of screen* or tmux*; a display named by DISPLAY, WAYLAND_DISPLAY or (for tests)
  // SDL_VIDEODRIVER (named in messages as the variable says it); SPLINE_PLOT_TRACE and
  // SPLINE_SDL_LIBRARY, for tests: the frame trace, the SDL library to load.
  WindowSettings window;
};

// The settings of the run the command line asks for (its pictures kept, the dialogue's added).
Settings read_settings(const CommandLine& line, Messages& messages);
