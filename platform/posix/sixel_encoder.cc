/*
 * Turns colour indices into one string of sixel commands: the size, sixteen colour registers, then
 * bands of six screen rows from top to bottom. Within a band each colour present gets its own pass
 * from the left edge, with '$' returning there between passes and '-' moving down to the next
 * band. Enlarging is arithmetic alone: a screen row is divided by factor to find its picture row,
 * and run lengths are multiplied by it.
 */
#include "platform/posix/sixel_encoder.h"

#include <vector>

namespace {
// Adding 127 rounds to the nearest percent: 2 gives 327 / 255 = 1, where plain division would give
// 0.
int percent(uint8_t value) { return (value * 100 + 127) / 255; }

void append_run(std::string& out, char sixel, long long count) {
  // "!4~" is shorter than four sixels, while "!3~" would save nothing over three.
  if (count >= 4) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<size_t>(count), sixel);
  }
}
}  // namespace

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
    // The last band may be short: a height of 8 leaves it 2 rows, and the entries of row_of beyond
    // them stay unset.
    int rows = shown_height - band < 6 ? static_cast<int>(shown_height - band) : 6;
    const uint8_t* row_of[6];
    for (int row = 0; row < rows; ++row)
      row_of[row] =
          pixels + static_cast<size_t>((band + row) / factor) * static_cast<size_t>(width);
    bool present[16] = {};
    // Enlarged rows often share one picture row, which is then scanned only once.
    for (int row = 0; row < rows; ++row)
      if (row == 0 || row_of[row] != row_of[row - 1])
        for (int x = 0; x < width; ++x) present[row_of[row][x] & 15] = true;
    bool first = true;
    for (int colour = 0; colour < 16; ++colour) {
      if (!present[colour]) continue;
      for (int x = 0; x < width; ++x) {
        unsigned char value = 0;
        for (int row = 0; row < rows; ++row)
          if ((row_of[row][x] & 15) == colour)
            value = static_cast<unsigned char>(value | (1 << row));
        bits[static_cast<size_t>(x)] = value;
      }
      int end = width;  // empty sixels at the end are left out
      while (end > 0 && bits[static_cast<size_t>(end - 1)] == 0) --end;
      if (!first) out += '$';
      first = false;
      out += '#';
      out += std::to_string(colour);
      for (int x = 0; x < end;) {
        int run = 1;
        const unsigned char here = bits[static_cast<size_t>(x)];
        while (x + run < end && bits[static_cast<size_t>(x) + static_cast<size_t>(run)] == here)
          ++run;
        // Bit 0 is the top row, and '?' stands for no rows: rows 0 and 2 give 5, the character
        // 'D'.
        append_run(out, static_cast<char>('?' + here), static_cast<long long>(run) * factor);
        x += run;
      }
    }
    if (band + 6 < shown_height) out += '-';
  }
  out += "\x1b\\";
  return out;
}
