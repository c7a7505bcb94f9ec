// SDL2, loaded only when the plot looks for a display: the program starts without the
// fifty-odd shared libraries that SDL's video drivers bring. Loading reports failure as false,
// with the loader's reason.
#pragma once

#include <SDL.h>

#include <string>

// SDL_GetWindowWMInfo's type without SDL_syswm.h (which brings the X library's headers): a
// declaration only, for the table's type, never defined nor called.
struct SDL_SysWMinfo;
SDL_bool spline_sdl_get_window_wm_info(SDL_Window* window, SDL_SysWMinfo* info);

// The functions the window uses, each once: the table's member, the function whose type it has,
// the name in the library (SDL_BlitSurface is a macro for SDL_UpperBlit; CreateSdlWindow is not
// CreateWindow, a macro of windows.h).
#define SPLINE_SDL_FUNCTIONS(X) \
  X(BlitSurface, SDL_BlitSurface, "SDL_UpperBlit") \
  X(CreateRGBSurfaceWithFormat, SDL_CreateRGBSurfaceWithFormat, "SDL_CreateRGBSurfaceWithFormat") \
  X(CreateRenderer, SDL_CreateRenderer, "SDL_CreateRenderer") \
  X(CreateTexture, SDL_CreateTexture, "SDL_CreateTexture") \
  X(DestroyRenderer, SDL_DestroyRenderer, "SDL_DestroyRenderer") \
  X(DestroyTexture, SDL_DestroyTexture, "SDL_DestroyTexture") \
  X(RenderClear, SDL_RenderClear, "SDL_RenderClear") \
  X(RenderCopy, SDL_RenderCopy, "SDL_RenderCopy") \
  X(RenderFlush, SDL_RenderFlush, "SDL_RenderFlush") \
  X(RenderPresent, SDL_RenderPresent, "SDL_RenderPresent") \
  X(UpdateTexture, SDL_UpdateTexture, "SDL_UpdateTexture") \
  X(CreateSdlWindow, SDL_CreateWindow, "SDL_CreateWindow") \
  X(DestroyWindow, SDL_DestroyWindow, "SDL_DestroyWindow") \
  X(FreeSurface, SDL_FreeSurface, "SDL_FreeSurface") \
  X(GetDisplayUsableBounds, SDL_GetDisplayUsableBounds, "SDL_GetDisplayUsableBounds") \
  X(GetCurrentVideoDriver, SDL_GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver") \
  X(GetError, SDL_GetError, "SDL_GetError") \
  X(GetTicks, SDL_GetTicks, "SDL_GetTicks") \
  X(GetWindowSurface, SDL_GetWindowSurface, "SDL_GetWindowSurface") \
  X(GetWindowWMInfo, spline_sdl_get_window_wm_info, "SDL_GetWindowWMInfo") \
  X(GL_LoadLibrary, SDL_GL_LoadLibrary, "SDL_GL_LoadLibrary") \
  X(Init, SDL_Init, "SDL_Init") \
  X(MapRGB, SDL_MapRGB, "SDL_MapRGB") \
  X(PeepEvents, SDL_PeepEvents, "SDL_PeepEvents") \
  X(PumpEvents, SDL_PumpEvents, "SDL_PumpEvents") \
  X(Quit, SDL_Quit, "SDL_Quit") \
  X(SetHint, SDL_SetHint, "SDL_SetHint") \
  X(ShowWindow, SDL_ShowWindow, "SDL_ShowWindow") \
  X(UpdateWindowSurface, SDL_UpdateWindowSurface, "SDL_UpdateWindowSurface") \
  X(WaitEventTimeout, SDL_WaitEventTimeout, "SDL_WaitEventTimeout")

struct SdlLibrary {
#define SPLINE_SDL_MEMBER(member, function, name) decltype(&function) member;
  SPLINE_SDL_FUNCTIONS(SPLINE_SDL_MEMBER)
#undef SPLINE_SDL_MEMBER
};

// The library's file.
constexpr const char* SDL_LIBRARY_NAME = "libSDL2-2.0.so.0";

// Loads the library (name; empty: SDL_LIBRARY_NAME) and fills in its functions; false, with the
// loader's reason in reason, when it cannot be loaded or lacks one.
bool load_sdl_library(SdlLibrary& sdl, const std::string& name, std::string& reason);
