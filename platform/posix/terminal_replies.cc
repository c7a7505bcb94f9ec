/*
 * Turns the replies a terminal sends back into facts about its pictures and sizes. Each reply goes
 * through take_terminal_reply, which adds what it says to one TerminalAnswers kept across the
 * whole exchange; the order of replies matters there, since the two graphics geometries look
 * alike. picture_area then weighs the collected answers against the system's own numbers and
 * settles on one area, cell and limit. resized_area works from that result alone, so a resize
 * needs no new questions.
 */
#include "platform/posix/terminal_replies.h"

#include <string>
#include <vector>

// The id 31 is the one take_terminal_reply looks for in the answer, so the two must change
// together.
const char TERMINAL_FIRST_QUESTIONS[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
// The current geometry (2;1) must be asked before the maximum (2;4), because the replies are told
// apart by their order alone.
const char TERMINAL_SIZE_QUESTIONS[] = "\x1b[?2;1;0S\x1b[?2;4;0S\x1b[14t\x1b[16t\x1b[c";

namespace {
constexpr unsigned char ESC = 0x1B;

// The numbers of a CSI reply's parameters ("63;1;2" gives 63, 1, 2); an empty one is 0.
std::vector<int> parameters(const unsigned char* bytes, size_t length) {
  // Starting with one 0 makes an empty parameter string give {0}, so an empty result can only mean
  // a malformed one.
  std::vector<int> numbers(1, 0);
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == ';') {
      numbers.push_back(0);
    } else if (bytes[i] >= '0' && bytes[i] <= '9') {
      int& last = numbers.back();
      // Digits are dropped once the number reaches 1000000, so it cannot overflow: 2147483648
      // stops at 2147483, still far beyond LARGEST_SCREEN_SIDE and so no size later.
      if (last < 1000000) last = last * 10 + (bytes[i] - '0');
    } else {
      return {};
    }
  }
  return numbers;
}
}  // namespace

// True means the reply was recognised, even when it stored nothing; false leaves the answers
// untouched.
bool take_terminal_reply(TerminalAnswers& answers, const unsigned char* bytes, size_t length) {
  if (length >= 4 && bytes[0] == ESC && bytes[1] == '_' && bytes[2] == 'G') {
    // ESC _ G i=31;OK ESC backslash
    const unsigned char* body = bytes + 3;
    size_t body_length = length - 3;
    if (body_length >= 2 && body[body_length - 2] == ESC) body_length -= 2;
    std::string text(reinterpret_cast<const char*>(body), body_length);
    if (text.rfind("i=31", 0) != 0) return false;
    size_t semicolon = text.find(';');
    // An error text in place of OK is still kitty's reply, but leaves the flag as it was.
    if (semicolon != std::string::npos && text.compare(semicolon + 1, std::string::npos, "OK") == 0)
      answers.kitty = true;
    return true;
  }
  // With at least four bytes, the parameter length computed below cannot fall under zero: ESC [ ?
  // c leaves 4 - 1 - 3 = 0.
  if (length < 4 || bytes[0] != ESC || bytes[1] != '[') return false;
  unsigned char final = bytes[length - 1];
  bool is_private = bytes[2] == '?';
  size_t first = is_private ? 3 : 2;
  std::vector<int> numbers = parameters(bytes + first, length - 1 - first);
  if (numbers.empty()) return false;
  if (is_private && final == 'c') {
    ++answers.attributes_replies;
    // The first number is the terminal's class, not an attribute, so the search for 4 starts after
    // it.
    for (size_t i = 1; i < numbers.size(); ++i)
      if (numbers[i] == 4) answers.sixel = true;
    return true;
  }
  if (is_private && final == 'S') {
    // ESC [ ? item ; status ; width ; height S, item 2 (the graphics geometry), status 0 (success)
    if (numbers.size() < 4 || numbers[0] != 2 || numbers[1] != 0) return true;
    // Which question it answers follows the order asked: current first, then the maximum.
    if (answers.graphics_width == 0) {
      answers.graphics_width = numbers[2];
      answers.graphics_height = numbers[3];
    } else {
      answers.graphics_max_width = numbers[2];
      answers.graphics_max_height = numbers[3];
    }
    return true;
  }
  if (!is_private && final == 't' && numbers.size() == 3) {
    // These replies give the height first, unlike the graphics geometry: 4;350;560 is 560 wide and
    // 350 high.
    if (numbers[0] == 4) {
      answers.area_height = numbers[1];
      answers.area_width = numbers[2];
    } else if (numbers[0] == 6) {
      answers.cell_height = numbers[1];
      answers.cell_width = numbers[2];
    }
    return true;
  }
  return false;
}

namespace {
// A size read from a reply or from the system, or computed from them: none (0) beyond a real
// screen. Computed in 64 bits, so that no product of two replies wraps.
int screen_side(long long pixels) {
  return pixels >= 1 && pixels <= LARGEST_SCREEN_SIDE ? static_cast<int>(pixels) : 0;
}
}  // namespace

PictureArea picture_area(const TerminalAnswers& answers, int rows, int columns, int window_width,
                         int window_height) {
  PictureArea area;
  long long cells_down = rows > 0 ? rows : 0, cells_across = columns > 0 ? columns : 0;
  int cell_width = screen_side(answers.cell_width), cell_height = screen_side(answers.cell_height);
  // A cell of 300 pixels over 80 columns makes 24000, beyond 16384, so the product is 0.
  int cells_width = screen_side(cell_width * cells_across);
  int cells_height = screen_side(cell_height * cells_down);
  // A cell that does not give a plausible area is dropped on both sides, so one test of cell_width
  // below covers the height too.
  if (cells_width == 0 || cells_height == 0) cell_width = cell_height = 0;
  // The text area, first source that gives both sides.
  const int sources[][2] = {{answers.area_width, answers.area_height},
                            {cells_width, cells_height},
                            {window_width, window_height},
                            {answers.graphics_width, answers.graphics_height}};
  for (const auto& source : sources) {
    // Both sides must hold, so a width is never paired with the height of another source.
    if (screen_side(source[0]) > 0 && screen_side(source[1]) > 0) {
      area.width = source[0];
      area.height = source[1];
      break;
    }
  }
  if (screen_side(answers.graphics_max_width) > 0 && screen_side(answers.graphics_max_height) > 0) {
    area.max_width = answers.graphics_max_width;
    area.max_height = answers.graphics_max_height;
  }
  if (cell_width > 0) {
    area.cell_width = cell_width;
    area.cell_height = cell_height;
  } else if (area.width > 0 && cells_across > 0 && cells_down > 0) {
    // The division rounds down: 16384 pixels over 80 columns and 25 rows give a cell of 204 x 655.
    area.cell_width = static_cast<int>(area.width / cells_across);
    area.cell_height = static_cast<int>(area.height / cells_down);
  }
  return area;
}

PictureArea resized_area(const PictureArea& area, int rows, int columns) {
  PictureArea resized;
  resized.max_width = area.max_width;
  resized.max_height = area.max_height;
  // Without a known cell there is nothing to scale; the limit is still passed on, as it does not
  // depend on the number of cells.
  if (area.cell_width <= 0 || area.cell_height <= 0 || rows <= 0 || columns <= 0) return resized;
  int width = screen_side(static_cast<long long>(area.cell_width) * columns);
  int height = screen_side(static_cast<long long>(area.cell_height) * rows);
  if (width == 0 || height == 0) return resized;
  resized.width = width;
  resized.height = height;
  resized.cell_width = area.cell_width;
  resized.cell_height = area.cell_height;
  return resized;
}
