// The terminal's answers on its pictures (sixel, kitty's protocol) and sizes, and the text area
// read from them. Pure; an unknown reply or a size beyond a real screen is none: nothing fails.
#pragma once

#include <cstddef>

// What a terminal said about itself; 0 for a size it did not give.
struct TerminalAnswers {
  int attributes_replies = 0;  // DA1 replies seen (each round of questions ends with DA1)
  bool sixel = false;          // DA1 listed attribute 4
  bool kitty = false;          // kitty's graphics query answered OK
  int graphics_width = 0, graphics_height = 0;   // XTSMGRAPHICS, current geometry
  int graphics_max_width = 0, graphics_max_height = 0;  // XTSMGRAPHICS, maximum geometry
  int area_width = 0, area_height = 0;  // CSI 14 t: the text area
  int cell_width = 0, cell_height = 0;  // CSI 16 t: one cell
};

// The questions: the first round (kitty's graphics query, then DA1, which every terminal answers
// last), the second round for the sizes (XTSMGRAPHICS current and maximum, CSI 14 t, CSI 16 t,
// then DA1 again).
extern const char TERMINAL_FIRST_QUESTIONS[];
extern const char TERMINAL_SIZE_QUESTIONS[];

// One reply as the key decoder cut it out (ESC included); false when it says nothing of these.
bool take_terminal_reply(TerminalAnswers& answers, const unsigned char* bytes, size_t length);

// The largest side of a real screen in pixels: a size read from a terminal's reply or from the
// system beyond it (or below 1) is no size.
constexpr int LARGEST_SCREEN_SIDE = 16384;

// The text area in pixels and the largest picture the terminal shows.
struct PictureArea {
  int width = 0, height = 0;          // 0: unknown
  int max_width = 0, max_height = 0;  // 0: no limit known
  int cell_height = 0;                // one text row in pixels (0: unknown)
  int cell_width = 0;                 // one column in pixels (0: unknown)
};

// From the answers, by consistency: the text area from CSI 14 t, else CSI 16 t times the cells,
// else the pixels of TIOCGWINSZ (ws_xpixel, ws_ypixel), and only when none of them is given the
// XTSMGRAPHICS current geometry (a terminal may answer with a graphics area far larger than its
// text area); the cell from CSI 16 t, else the area over the cells; the XTSMGRAPHICS maximum as
// the limit. Every size beyond LARGEST_SCREEN_SIDE (also the cells times the cell) is none, and
// the next source is taken.
PictureArea picture_area(const TerminalAnswers& answers, int rows, int columns, int window_width,
                         int window_height);
// The same cell size and limit on a terminal of rows x columns cells (after a resize); no area
// when the cells of that size lie beyond a real screen.
PictureArea resized_area(const PictureArea& area, int rows, int columns);
