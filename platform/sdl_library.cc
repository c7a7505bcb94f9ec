/*
 * Opens SDL 2 at run time and fills a table of function pointers from it. load_sdl_library opens
 * the library, then has resolve look up one exported name per table entry. The table is complete
 * only when the result is true; the library then stays open, since the pointers are valid only
 * while it is loaded.
 */
#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace {
// Function is deduced from the table entry, so the cast takes its type from SDL's header. Nothing
// checks that name belongs to that entry: a mismatched pair still compiles.
template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

bool load_sdl_library(SdlLibrary& sdl, const std::string& name, std::string& reason) {
  // RTLD_NOW binds the library's undefined symbols here, so an unmet one fails this call and not a
  // later one. RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded afterwards.
  void* handle = dlopen(name.empty() ? "libSDL2-2.0.so.0" : name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror may return null, from which a std::string must not be built.
    const char* error = dlerror();
    reason = error != nullptr ? error : "the loader gave no reason";
    return false;
  }
  // The chain stops at the first missing name: that entry becomes null and those after it keep
  // their old contents.
  bool whole = resolve(handle, "SDL_UpperBlit", sdl.BlitSurface) &&
         resolve(handle, "SDL_CreateRGBSurfaceWithFormat", sdl.CreateRGBSurfaceWithFormat) &&
         resolve(handle, "SDL_CreateRenderer", sdl.CreateRenderer) &&
         resolve(handle, "SDL_CreateTexture", sdl.CreateTexture) &&
         resolve(handle, "SDL_DestroyRenderer", sdl.DestroyRenderer) &&
         resolve(handle, "SDL_DestroyTexture", sdl.DestroyTexture) &&
         resolve(handle, "SDL_RenderClear", sdl.RenderClear) &&
         resolve(handle, "SDL_RenderCopy", sdl.RenderCopy) &&
         resolve(handle, "SDL_RenderPresent", sdl.RenderPresent) &&
         resolve(handle, "SDL_UpdateTexture", sdl.UpdateTexture) &&
         resolve(handle, "SDL_CreateWindow", sdl.CreateSdlWindow) &&
         resolve(handle, "SDL_DestroyWindow", sdl.DestroyWindow) &&
         resolve(handle, "SDL_FreeSurface", sdl.FreeSurface) &&
         resolve(handle, "SDL_GetDisplayUsableBounds", sdl.GetDisplayUsableBounds) &&
         resolve(handle, "SDL_GetError", sdl.GetError) &&
         resolve(handle, "SDL_GetTicks", sdl.GetTicks) &&
         resolve(handle, "SDL_GetWindowSurface", sdl.GetWindowSurface) &&
         resolve(handle, "SDL_GL_LoadLibrary", sdl.GL_LoadLibrary) &&
         resolve(handle, "SDL_Init", sdl.Init) &&
         resolve(handle, "SDL_MapRGB", sdl.MapRGB) &&
         resolve(handle, "SDL_PeepEvents", sdl.PeepEvents) &&
         resolve(handle, "SDL_PumpEvents", sdl.PumpEvents) &&
         resolve(handle, "SDL_Quit", sdl.Quit) &&
         resolve(handle, "SDL_SetHint", sdl.SetHint) &&
         resolve(handle, "SDL_UpdateWindowSurface", sdl.UpdateWindowSurface) &&
         resolve(handle, "SDL_WaitEventTimeout", sdl.WaitEventTimeout) &&
         resolve(handle, "SDL_GetCurrentVideoDriver", sdl.GetCurrentVideoDriver);
  if (!whole) reason = "a function of SDL 2 is missing from it";
  return whole;
}
