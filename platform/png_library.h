// libpng, opened only when a PNG picture is written: a run that writes none starts without it.
// With SPLINE_PNG_LINKED (a build that links libpng into the program, as where no run-time
// loading of the system's copy is wanted, and the Windows build, whose libpng is a static
// library) the table holds the linked functions.
#pragma once

#include <png.h>

#include <string>

// The functions of libpng's simplified writing interface, the only ones the pictures use (it
// reports its failures in the image, never through a long jump or on standard error).
struct PngLibrary {
  decltype(&png_image_write_to_stdio) image_write_to_stdio;
  decltype(&png_image_write_to_memory) image_write_to_memory;
  decltype(&png_image_free) image_free;
};

// The library opened by default.
constexpr const char* PNG_LIBRARY_NAME = "libpng16.so.16";

// Fills in the table from the library of that name (empty: PNG_LIBRARY_NAME); false, with the
// loader's reason in reason, when it cannot be opened or lacks a function. A linked build ignores
// the name and always succeeds.
bool load_png_library(PngLibrary& png, const std::string& name, std::string& reason);
