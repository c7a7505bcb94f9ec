// The last net of the window on Wayland: whether the compositor of a window SDL made has gone,
// asked before the window is shown. Nothing here fails: what cannot be asked counts as not gone.
#pragma once

struct SDL_Window;
struct SdlLibrary;

// True when window is a Wayland one whose compositor has closed the connection or put it in
// error (the Wayland library loaded by SDL is asked, never loaded here). Reads nothing from the
// connection and never waits. SDL 2.26 would wait for the compositor's answer to a window shown
// on such a connection for ever, so the window is not shown then.
bool wayland_compositor_gone(const SdlLibrary& sdl, SDL_Window* window);
