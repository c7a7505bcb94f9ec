// SDL2, loaded only when the plot looks for a display: the program starts without the
// fifty-odd shared libraries that SDL's video drivers bring. Loading reports failure as false.
#pragma once

#include <SDL.h>

#include <string>

struct SdlLibrary {
  decltype(&SDL_BlitSurface) BlitSurface;  // SDL_BlitSurface is a macro for SDL_UpperBlit
  decltype(&SDL_CreateRGBSurfaceWithFormat) CreateRGBSurfaceWithFormat;
  decltype(&SDL_CreateRenderer) CreateRenderer;
  decltype(&SDL_CreateTexture) CreateTexture;
  decltype(&SDL_DestroyRenderer) DestroyRenderer;
  decltype(&SDL_DestroyTexture) DestroyTexture;
  decltype(&SDL_RenderClear) RenderClear;
  decltype(&SDL_RenderCopy) RenderCopy;
  decltype(&SDL_RenderPresent) RenderPresent;
  decltype(&SDL_UpdateTexture) UpdateTexture;
  decltype(&SDL_CreateWindow) CreateSdlWindow;  // not CreateWindow: a macro of windows.h
  decltype(&SDL_DestroyWindow) DestroyWindow;
  decltype(&SDL_FreeSurface) FreeSurface;
  decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;
  decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_GetTicks) GetTicks;
  decltype(&SDL_GetWindowSurface) GetWindowSurface;
  decltype(&SDL_GL_LoadLibrary) GL_LoadLibrary;
  decltype(&SDL_Init) Init;
  decltype(&SDL_MapRGB) MapRGB;
  decltype(&SDL_PeepEvents) PeepEvents;
  decltype(&SDL_PumpEvents) PumpEvents;
  decltype(&SDL_Quit) Quit;
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface;
  decltype(&SDL_WaitEventTimeout) WaitEventTimeout;
};

// Loads the library (`name`; empty: the system's) and fills in its functions; false when it
// cannot be loaded, `reason` then the loader's words (or that a function is missing).
bool load_sdl_library(SdlLibrary& sdl, const std::string& name, std::string& reason);
