// libpng linked into the program (the Windows build; SPLINE_PNG_LINKED elsewhere): the table holds
// the linked functions, and the name of a library to open is not used.
#include "platform/png_library.h"

bool load_png_library(PngLibrary& png, const std::string&, std::string&) {
  png.image_write_to_stdio = png_image_write_to_stdio;
  png.image_write_to_memory = png_image_write_to_memory;
  png.image_free = png_image_free;
  return true;
}
