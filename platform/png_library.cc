/*
 * Fills the table of libpng functions, from the linked library or through dlopen and dlsym, as
 * SPLINE_PNG_LINKED decides at compile time. The table may be used only after a true result: a
 * failed load can leave it partly filled.
 */
#include "platform/png_library.h"

#ifndef SPLINE_PNG_LINKED
#include <dlfcn.h>
#endif

#ifdef SPLINE_PNG_LINKED
bool load_png_library(PngLibrary& png, const std::string&, std::string&) {
  png.image_write_to_stdio = png_image_write_to_stdio;
  png.image_write_to_memory = png_image_write_to_memory;
  png.image_free = png_image_free;
  return true;
}
#else
namespace {
// Function is deduced from the table's field, so the cast follows the declaration in png.h.
template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}
}  // namespace

bool load_png_library(PngLibrary& png, const std::string& name, std::string& reason) {
  const char* file = name.empty() ? PNG_LIBRARY_NAME : name.c_str();
  // Kept open for the process's life, as SDL2 is; a second picture finds it loaded.
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr ||
      !(resolve(handle, "png_image_write_to_stdio", png.image_write_to_stdio) &&
        resolve(handle, "png_image_write_to_memory", png.image_write_to_memory) &&
        resolve(handle, "png_image_free", png.image_free))) {
    // Asked once, since dlerror clears its message when read; the file name stands in if there is
    // none.
    const char* error = dlerror();
    reason = error != nullptr ? error : file;
    return false;
  }
  return true;
}
#endif
