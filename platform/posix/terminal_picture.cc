/*
 * Turns the replies a terminal sends into sizes and abilities, works out how large the 640x480
 * picture of colour indices can be shown, and produces the escape sequences that draw it. Control
 * runs in that order: take_terminal_reply gathers replies one at a time into a TerminalAnswers,
 * picture_area settles the sizes, fit_picture picks a whole factor or a reduction, and the pixel
 * functions and encoders make the output. A size of 0 means unknown throughout, and screen_side
 * turns implausible sizes into 0. Nothing is remembered between calls, so the caller holds the
 * answers, the area and the fit.
 */
#include "platform/posix/terminal_picture.h"

#include <cstring>

#include "platform/graphics_memory.h"
#include "platform/translation.h"

// The id 31 is what take_terminal_reply looks for in the answer, so both must change together. a=q
// asks the terminal only to check the one-pixel picture, not to show it.
const char TERMINAL_FIRST_QUESTIONS[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
// Both geometry replies have the same form, so swapping the first two questions would swap the
// current size and the maximum in TerminalAnswers.
const char TERMINAL_SIZE_QUESTIONS[] = "\x1b[?2;1;0S\x1b[?2;4;0S\x1b[14t\x1b[16t\x1b[c";

namespace {
constexpr unsigned char ESC = 0x1B;

// The numbers of a CSI reply's parameters ("63;1;2" gives 63, 1, 2); an empty one is 0.
std::vector<int> parameters(const unsigned char* bytes, size_t length) {
  // Starting with one number makes empty text give {0}, which leaves an empty result to mean a
  // byte that is neither a digit nor a semicolon.
  std::vector<int> numbers(1, 0);
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == ';') {
      numbers.push_back(0);
    } else if (bytes[i] >= '0' && bytes[i] <= '9') {
      int& last = numbers.back();
      // Digits are dropped once the number has reached 1000000, so it stays at most 9999999 and
      // cannot overflow: 2147483648 is read as 2147483, still far beyond LARGEST_SCREEN_SIDE.
      if (last < 1000000) last = last * 10 + (bytes[i] - '0');
    } else {
      return {};
    }
  }
  return numbers;
}

// The lowest rank wins a block in fitted_pixels. The colours not named here get 3 to 16, between
// the axes and the background, and no two of the 16 indices share a rank, so the winner does not
// depend on the scan order.
int rank_of(uint8_t colour) {
  switch (colour) {
    case 11: return 0;  // the spline
    case 5: return 1;   // the derivative
    case 15: return 2;  // the axes
    case 0: return 17;  // the background
    default: return 2 + colour;
  }
}

// Adding 127, about half of 255, rounds to the nearest percent: 170 gives 17127 / 255 = 67.
int percent(uint8_t value) { return (value * 100 + 127) / 255; }

// A repeat such as "!4?" takes three characters, so it would save nothing for a run of three or
// fewer.
void append_run(std::string& out, char sixel, long long count) {
  if (count >= 4) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<size_t>(count), sixel);
  }
}

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters, and a short last group is filled up with '=': one byte left
// over gives two characters and "==". The casts to unsigned char keep bytes from 0x80 up from
// being sign-extended over the other bits.
std::string base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += BASE64[(value >> 18) & 63];
    out += BASE64[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? BASE64[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? BASE64[value & 63] : '=';
  }
  return out;
}
}  // namespace

// True means that the reply was recognised, not that it stored anything: a graphics reply with a
// failure status, or a report such as 8;25;80t, is accepted and leaves the answers as they were.
bool take_terminal_reply(TerminalAnswers& answers, const unsigned char* bytes, size_t length) {
  if (length >= 4 && bytes[0] == ESC && bytes[1] == '_' && bytes[2] == 'G') {
    // ESC _ G i=31;OK ESC backslash
    const unsigned char* body = bytes + 3;
    size_t body_length = length - 3;
    // The terminator has to go, because the text after the semicolon is compared with OK as a
    // whole.
    if (body_length >= 2 && body[body_length - 2] == ESC) body_length -= 2;
    std::string text(reinterpret_cast<const char*>(body), body_length);
    if (text.rfind("i=31", 0) != 0) return false;
    size_t semicolon = text.find(';');
    if (semicolon != std::string::npos && text.compare(semicolon + 1, std::string::npos, "OK") == 0)
      answers.kitty = true;
    return true;
  }
  if (length < 4 || bytes[0] != ESC || bytes[1] != '[') return false;
  unsigned char final = bytes[length - 1];
  bool is_private = bytes[2] == '?';
  // Skips ESC [ and the ? of a private reply, so that parameters sees neither them nor the final
  // byte, which would make it return nothing.
  size_t first = is_private ? 3 : 2;
  std::vector<int> numbers = parameters(bytes + first, length - 1 - first);
  if (numbers.empty()) return false;
  if (is_private && final == 'c') {
    ++answers.attributes_replies;
    // The first number is the terminal's class and not an attribute, so the search for 4 starts at
    // the second.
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
    // These reports give the height before the width, the reverse of the graphics geometry above:
    // 4;350;560t is 560 wide and 350 high.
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
  int cells_width = screen_side(cell_width * cells_across);
  int cells_height = screen_side(cell_height * cells_down);
  // A cell counts only if the whole grid of such cells is a possible screen. A 300x300 cell in 80
  // columns would need 24000 pixels, so it is dropped here and the cell is derived from the area
  // further down.
  if (cells_width == 0 || cells_height == 0) cell_width = cell_height = 0;
  // The text area, first source that gives both sides.
  const int sources[][2] = {{answers.area_width, answers.area_height},
                            {cells_width, cells_height},
                            {window_width, window_height},
                            {answers.graphics_width, answers.graphics_height}};
  for (const auto& source : sources) {
    // Width and height come from the same source; one with a single usable side is passed over.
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
    // The division rounds down: 16384x16384 pixels over 80 columns and 25 rows give a cell of
    // 204x655.
    area.cell_width = static_cast<int>(area.width / cells_across);
    area.cell_height = static_cast<int>(area.height / cells_down);
  }
  return area;
}

// The old width and height belong to the old grid, so the area is computed anew from the cell.
// Without a usable cell or product only the limits are carried over, and fit_picture then sees an
// unknown area.
PictureArea resized_area(const PictureArea& area, int rows, int columns) {
  PictureArea resized;
  resized.max_width = area.max_width;
  resized.max_height = area.max_height;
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

PictureFit fit_picture(const PictureArea& area) {
  PictureFit fit;
  if (area.width <= 0 || area.height <= 0) {
    fit.width = GRAPHICS_WIDTH;
    fit.height = GRAPHICS_HEIGHT;
    fit.factor = 1;
    return fit;
  }
  int width = area.width;
  // The text row is taken off before the limits are applied, as these bound the picture alone. An
  // area of 2000x1250 with cells 50 high leaves 1200 rows and would allow factor 2; a maximum of
  // 1000x1000 brings it down to 1.
  int height = area.height - area.cell_height;
  if (area.max_width > 0 && area.max_width < width) width = area.max_width;
  if (area.max_height > 0 && area.max_height < height) height = area.max_height;
  if (width <= 0 || height <= 0) return fit;
  int factor = width / GRAPHICS_WIDTH < height / GRAPHICS_HEIGHT ? width / GRAPHICS_WIDTH
                                                                 : height / GRAPHICS_HEIGHT;
  if (factor >= 1) {
    fit.factor = factor;
    fit.width = GRAPHICS_WIDTH * factor;
    fit.height = GRAPHICS_HEIGHT * factor;
    return fit;
  }
  // 4:3 kept exactly: a width that is a multiple of 4.
  int reduced = width < height * 4 / 3 ? width : height * 4 / 3;
  // For 480x312 the smaller of 480 and 312 * 4 / 3 = 416 is kept; 416 is a multiple of 4, and the
  // height becomes 416 / 4 * 3 = 312.
  reduced -= reduced % 4;
  if (reduced <= 0) return fit;
  fit.width = reduced;
  fit.height = reduced / 4 * 3;
  return fit;
}

std::string reduction_note(const PictureFit& fit) {
  if (!fit.reduced()) return {};
  return filled(tr("the terminal's text area is smaller than 640x480: the plot is shown reduced "
                   "to %sx%s; a larger window or font shows it whole"),
                {std::to_string(fit.width), std::to_string(fit.height)});
}

int kitty_strip_height(const PictureFit& fit, int cell_height) {
  constexpr long long STRIP_PIXELS = 1 << 21;
  if (cell_height <= 0 || fit.width <= 0) return fit.height;
  // The product is taken in 64 bits. A single text row may already exceed the budget, which gives
  // 0 here; the next line then raises it to one row, so a strip is never empty.
  long long rows = STRIP_PIXELS / (static_cast<long long>(fit.width) * cell_height);
  long long height = (rows > 1 ? rows : 1) * cell_height;
  return height < fit.height ? static_cast<int>(height) : fit.height;
}

int picture_rows(const PictureFit& fit, int cell_height) {
  int cell = cell_height > 0 ? cell_height : 16;
  return (fit.height + cell - 1) / cell;
}

// The fit's factor must be at least 1, since rows and columns are divided by it.
std::vector<uint8_t> enlarged_rows(const uint8_t* pixels, const PictureFit& fit, int first,
                                   int count) {
  const size_t width = static_cast<size_t>(fit.width);
  std::vector<uint8_t> out(width * static_cast<size_t>(count > 0 ? count : 0));
  for (int y = 0; y < count; ++y) {  // each row of the picture's own made once, then copied
    uint8_t* row = out.data() + static_cast<size_t>(y) * width;
    // The row above can be copied only if it is in this buffer and comes from the same source row.
    // Row 0 is therefore made from the source even when first falls inside a block, as 1088 does
    // at factor 3.
    if (y > 0 && (first + y) % fit.factor != 0) {
      std::memcpy(row, row - width, width);
      continue;
    }
    const uint8_t* source = pixels + static_cast<size_t>((first + y) / fit.factor) * GRAPHICS_WIDTH;
    for (size_t x = 0; x < width; ++x) row[x] = source[x / static_cast<size_t>(fit.factor)];
  }
  return out;
}

std::vector<uint8_t> fitted_pixels(const uint8_t* pixels, const PictureFit& fit) {
  if (fit.factor >= 1) return enlarged_rows(pixels, fit, 0, fit.height);
  std::vector<uint8_t> out(static_cast<size_t>(fit.width) * fit.height);
  for (int y = 0; y < fit.height; ++y) {
    // A block ends where the next begins, so no source row is skipped or counted twice. As the
    // reduced size is below 640x480, no block is empty: at 309 rows, row 0 covers source row 0 and
    // row 1 covers source rows 1 and 2.
    int top = y * GRAPHICS_HEIGHT / fit.height;
    int bottom = (y + 1) * GRAPHICS_HEIGHT / fit.height;
    for (int x = 0; x < fit.width; ++x) {
      int left = x * GRAPHICS_WIDTH / fit.width;
      int right = (x + 1) * GRAPHICS_WIDTH / fit.width;
      uint8_t best = pixels[top * GRAPHICS_WIDTH + left];
      for (int source_y = top; source_y < bottom; ++source_y)
        for (int source_x = left; source_x < right; ++source_x) {
          uint8_t colour = pixels[source_y * GRAPHICS_WIDTH + source_x];
          if (rank_of(colour) < rank_of(best)) best = colour;
        }
      out[static_cast<size_t>(y) * fit.width + x] = best;
    }
  }
  return out;
}

std::string encode_sixel(const uint8_t* pixels, int width, int height, const Rgb palette[16],
                         int factor) {
  if (factor < 1) factor = 1;
  const long long shown_width = static_cast<long long>(width) * factor;
  const long long shown_height = static_cast<long long>(height) * factor;
  // P2 = 1: pixels no colour is drawn with keep what was there (every pixel here has one).
  std::string out = "\x1bP0;1;0q\"1;1;";
  out += std::to_string(shown_width);
  out += ';';
  out += std::to_string(shown_height);
  // Appended piece by piece: `"#" + std::to_string(i)` trips GCC 12's -Wrestrict at -O3.
  for (int i = 0; i < 16; ++i) {
    out += '#';
    out += std::to_string(i);
    out += ";2;";
    out += std::to_string(percent(palette[i].red));
    out += ';';
    out += std::to_string(percent(palette[i].green));
    out += ';';
    out += std::to_string(percent(palette[i].blue));
  }
  // One sixel for each column of the picture's own: its run is factor sixels on the screen.
  std::vector<unsigned char> bits(static_cast<size_t>(width));
  for (long long band = 0; band < shown_height; band += 6) {
    int rows = shown_height - band < 6 ? static_cast<int>(shown_height - band) : 6;
    const uint8_t* row_of[6];
    for (int row = 0; row < rows; ++row)
      row_of[row] =
          pixels + static_cast<size_t>((band + row) / factor) * static_cast<size_t>(width);
    bool present[16] = {};
    // Rows repeated by the factor share one pointer, so each source row is scanned once per band.
    for (int row = 0; row < rows; ++row)
      if (row == 0 || row_of[row] != row_of[row - 1])
        for (int x = 0; x < width; ++x) present[row_of[row][x] & 15] = true;
    bool first = true;
    for (int colour = 0; colour < 16; ++colour) {
      if (!present[colour]) continue;
      // Each colour present gets its own pass over the band. Bit 0 of a sixel is the top row, and
      // the passes together fill the band because each pixel sets its bit in exactly one of them.
      for (int x = 0; x < width; ++x) {
        unsigned char value = 0;
        for (int row = 0; row < rows; ++row)
          if ((row_of[row][x] & 15) == colour)
            value = static_cast<unsigned char>(value | (1 << row));
        bits[static_cast<size_t>(x)] = value;
      }
      int end = width;  // empty sixels at the end are left out
      while (end > 0 && bits[static_cast<size_t>(end - 1)] == 0) --end;
      // '$' goes back to the left edge of the same band, so the next colour is laid over the last
      // one.
      if (!first) out += '$';
      first = false;
      out += '#';
      out += std::to_string(colour);
      for (int x = 0; x < end;) {
        int run = 1;
        const unsigned char here = bits[static_cast<size_t>(x)];
        while (x + run < end && bits[static_cast<size_t>(x) + static_cast<size_t>(run)] == here)
          ++run;
        append_run(out, static_cast<char>('?' + here), static_cast<long long>(run) * factor);
        x += run;
      }
    }
    if (band + 6 < shown_height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

std::string kitty_picture(const std::string& png) {
  constexpr size_t CHUNK = 4096;
  std::string data = base64(png);
  std::string out;
  // The second condition lets empty data through once, so that one complete command with m=0 still
  // goes out.
  for (size_t at = 0; at < data.size() || at == 0; at += CHUNK) {
    bool last = at + CHUNK >= data.size();
    out += "\x1b_G";
    // Only the first chunk describes the picture; the later ones carry just m, which stays 1 until
    // the last.
    if (at == 0) out += "a=T,f=100,t=d,q=2,";
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, CHUNK);
    out += "\x1b\\";
    if (data.empty()) break;
  }
  return out;
}
