/*
 * Keeps a 640x480 screen of colour indices in memory, draws lines into it and writes it out as
 * pictures when graphics mode is left. A successful init must come before drawing: until then, and
 * again after close, a drawing operation ends the run. Each line goes two ways, as pixels for the
 * PNG and as a recorded segment for the SVG. The background is only a remap of index 0, applied
 * when colours are looked up, so changing it redraws nothing in the memory.
 */
#include "platform/graphics_memory.h"

#include <cstdio>

#include <cerrno>

#include <cstring>

#include "platform/limits.h"
#include "platform/messages.h"
#include "platform/png_file.h"
#include "platform/svg_file.h"
#include "platform/translation.h"
#include "platform/text_file.h"
#include "platform/run_end.h"

namespace {
// Indexed by styles 0 to 3; style 4 has no entry because its pattern comes from the caller.
constexpr uint16_t STYLE_PATTERNS[4] = {0xFFFF, 0xCCCC, 0xF8E4, 0xF0F0};  // solid .. dashed

}  // namespace

std::string graphics_failure_hint(const std::string& reason, const PictureFiles& pictures) {
  return filled(pictures.by_variable ? tr("%s: SPLINE_PLOT_PNG=FILE") : tr("%s: --png FILE"), {reason});
}

// cppcheck-suppress uninitMemberVar ; pixels_ is cleared by init
MemoryGraphics::MemoryGraphics(Console& console, PictureFiles pictures)
    : console_(console), pictures_(std::move(pictures)) {}

void MemoryGraphics::detect(int& driver, int& mode) {
  if (find_adapter()) {
    driver = GRAPHICS_FRAMEBUFFER;
    mode = GRAPHICS_MODE_640X480;
  } else {
    driver = GRAPHICS_NOT_FOUND;
    mode = 0;
  }
}

void MemoryGraphics::init(int& driver, int& mode, const char*) {
  if (driver == 0) detect(driver, mode);
  // open_screen stands last, so the display is switched only for an accepted driver and mode. A
  // failed detection above leaves GRAPHICS_NOT_FOUND and is refused here too.
  if (driver != GRAPHICS_FRAMEBUFFER || mode != GRAPHICS_MODE_640X480 || !open_screen()) {
    driver = GRAPHICS_NOT_FOUND;
    return;
  }
  std::memset(pixels_, 0, sizeof pixels_);
  background_ = 0;
  colour_ = 15;
  pen_ = Pen{15, false, 0xFFFF};
  // Without this, a second init would carry the earlier plot's segments into the SVG.
  lines_.clear();
  initialised_ = true;
  screen_changed();
}

int MemoryGraphics::max_x() { return initialised_ ? GRAPHICS_WIDTH - 1 : 0; }
int MemoryGraphics::max_y() { return initialised_ ? GRAPHICS_HEIGHT - 1 : 0; }

// The device's own error for a drawing operation before a successful init: the line at the
// console's cursor (kept readable after the end), then exit code 1.
void MemoryGraphics::require_initialised() {
  if (initialised_) return;
  static constexpr Cp866Text MESSAGE(GRAPHICS_FAILURE_LINE);
  console_report(console_, MESSAGE);
  // One line, so that it does not scroll the picture of a terminal's last screen away.
  end_run(EXIT_GRAPHICS_FAILURE, graphics_failure_hint(no_screen_reason(), pictures_));
}

void MemoryGraphics::background(int colour) {
  require_initialised();
  if (colour < 0 || colour > 15) return;
  background_ = colour;
  screen_changed();
}

void MemoryGraphics::colour(int colour) {
  require_initialised();
  if (colour < 0 || colour > 15) return;
  // Kept in step with the pen: this copy goes into the recorded segment, the pen's into the
  // pixels.
  colour_ = colour;
  pen_.colour = static_cast<uint8_t>(colour);
}

void MemoryGraphics::line_style(int style, unsigned pattern, int thickness) {
  require_initialised();
  if (style < 0 || style > 4 || thickness < 0 || thickness > 3) return;
  pen_.thick = thickness == 3;
  pen_.pattern = style == 4 ? static_cast<uint16_t>(pattern & 0xFFFF) : STYLE_PATTERNS[style];
}

void MemoryGraphics::line(long long x1, long long y1, long long x2, long long y2) {
  require_initialised();
  raster_line(Canvas{pixels_, GRAPHICS_WIDTH, GRAPHICS_HEIGHT}, x1, y1, x2, y2, pen_);
  // The ends are recorded as asked for, before any clipping to the screen.
  lines_.push_back(DrawnLine{x1, y1, x2, y2, colour_, pen_.thick});
  screen_changed();
}

void MemoryGraphics::close() {
  if (!initialised_) return;
  // Dropped first, so a picture that fails below still finds graphics mode left; the pixels and
  // segments stay available for the writers.
  initialised_ = false;
  leave_screen();
  console_.clear_whole_screen();
  // Each picture is written whole or not at all; the first that fails ends the run.
  Rgb palette[16];
  shown_palette(palette);
  std::string library_reason;
  // Both pictures are tried before either error is reported, so a failed PNG does not keep the SVG
  // from being written.
  int png_error = pictures_.png.empty()
                      ? 0
                      : write_png_picture(pictures_.png, pixels_, GRAPHICS_WIDTH, GRAPHICS_HEIGHT,
                                          palette, pictures_.png_library, &library_reason);
  int svg_error = 0;
  if (!pictures_.svg.empty()) {
    std::vector<SvgSegment> segments;
    segments.reserve(lines_.size());
    for (const DrawnLine& line : lines_)
      segments.push_back({line.x1, line.y1, line.x2, line.y2, line.colour, line.thick});
    svg_error = write_svg_picture(pictures_.svg, segments, GRAPHICS_WIDTH, GRAPHICS_HEIGHT,
                                  palette[0]);
  }
  // Tested before the general case, since its reason is in library_reason and not in an error
  // number.
  if (png_error == PNG_LIBRARY_MISSING)
    end_run(EXIT_PICTURE_REFUSED,
            filled(tr("cannot write the picture '%s': libpng cannot be loaded (%s)"),
                   {from_outside(pictures_.png), from_outside(library_reason)}));
  // The pattern first: the system's reason then comes in the same language.
  const char* refused = png_error != 0 || svg_error != 0 ? tr("cannot write the picture '%s': %s") : "";
  if (png_error != 0)
    end_run(EXIT_PICTURE_REFUSED, filled(refused, {from_outside(pictures_.png), reason_text(png_error)}));
  if (svg_error != 0)
    end_run(EXIT_PICTURE_REFUSED, filled(refused, {from_outside(pictures_.svg), reason_text(svg_error)}));
}

// The caller keeps x in 0..639 and y in 0..479; nothing is checked here. With background 7, a
// pixel of 0 shows entry 7 and a pixel of 12 stays entry 12.
Rgb MemoryGraphics::shown(int x, int y) const {
  int index = pixel(x, y);
  return STANDARD_PALETTE[index == 0 ? background_ : index];
}

void MemoryGraphics::shown_palette(Rgb palette[16]) const {
  for (int i = 0; i < 16; ++i) palette[i] = STANDARD_PALETTE[i];
  palette[0] = STANDARD_PALETTE[background_];
}

// The frame is subtracted once, as it does not grow with the factor. For 1600x1200 and a 6x29
// frame, 1594 / 640 and 1171 / 480 both give 2; at a width of 1285, 1279 / 640 gives 1.
int window_scale(long usable_width, long usable_height, long frame_width, long frame_height) {
  long across = (usable_width - frame_width) / GRAPHICS_WIDTH;
  long down = (usable_height - frame_height) / GRAPHICS_HEIGHT;
  long scale = across < down ? across : down;
  return scale < 1 ? 1 : static_cast<int>(scale);
}

int frame_trace_line(char (&line)[64], long long nanoseconds) {
  return std::snprintf(line, sizeof line, "presented %lld\n", nanoseconds);
}
