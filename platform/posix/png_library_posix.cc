// libpng opened at run time, the first time a PNG picture is written.
#include "platform/png_library.h"

#include "platform/posix/shared_library.h"

bool load_png_library(PngLibrary& png, const std::string& name, std::string& reason) {
  const LibraryFunction table[] = {
      {"png_image_write_to_stdio", function_slot(png.image_write_to_stdio)},
      {"png_image_write_to_memory", function_slot(png.image_write_to_memory)},
      {"png_image_free", function_slot(png.image_free)},
  };
  // Kept open for the process's life, as SDL2 is; a second picture finds it loaded.
  return open_library(name.empty() ? PNG_LIBRARY_NAME : name.c_str(), table,
                      sizeof table / sizeof table[0], reason);
}
