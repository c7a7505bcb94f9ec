/*
 * Expands the list SPLINE_SDL_FUNCTIONS into a table of names and slots for open_library, so a
 * function added there is loaded too.
 */
#include "platform/posix/sdl_library.h"

#include "platform/posix/shared_library.h"

bool load_sdl_library(SdlLibrary& sdl, const std::string& name, std::string& reason) {
  const LibraryFunction table[] = {
#define SPLINE_SDL_ENTRY(member, function, name) {name, function_slot(sdl.member)},
      SPLINE_SDL_FUNCTIONS(SPLINE_SDL_ENTRY)
#undef SPLINE_SDL_ENTRY
  };
  return open_library(name.empty() ? SDL_LIBRARY_NAME : name.c_str(), table, sizeof table / sizeof table[0], reason);
}
