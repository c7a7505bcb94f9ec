/* A bare SDL2 program: from its start to its first frame in a 640x480 window, by the same path
   the plot's window takes (on x11 the window surface without GL, elsewhere a streaming texture
   through the renderer). It appends "presented <CLOCK_MONOTONIC ns>" to the file SPLINE_PLOT_TRACE
   names after the first present, then waits for a byte (or the end) of standard input and quits.
   bench/first_frame.py --bare times it against the program's Enter-to-first-frame.
   Usage: bare_sdl (with DISPLAY or WAYLAND_DISPLAY set) */
#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long long monotonic_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(void) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, getenv("WAYLAND_DISPLAY") != NULL ? "x11,wayland" : "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  int x11 = driver != NULL && strcmp(driver, "x11") == 0;
  if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640, 480, SDL_WINDOW_SHOWN);
  if (window == NULL) {
    fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  if (x11) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == NULL) return 1;
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 170, 170, 170));
    SDL_UpdateWindowSurface(window);
  } else {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == NULL) return 1;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (texture == NULL) return 1;
    static Uint32 pixels[640 * 480];
    for (int i = 0; i < 640 * 480; ++i) pixels[i] = 0xFFAAAAAAu;
    SDL_UpdateTexture(texture, NULL, pixels, 640 * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, NULL, NULL);
    SDL_RenderPresent(renderer);
  }
  const char* trace = getenv("SPLINE_PLOT_TRACE");
  if (trace != NULL) {
    int fd = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char line[64];
      int length = snprintf(line, sizeof line, "presented %lld\n", monotonic_ns());
      if (write(fd, line, (size_t)length) < 0) return 1;
      close(fd);
    }
  }
  char byte;
  while (read(STDIN_FILENO, &byte, 1) < 0) {
  }
  SDL_Quit();
  return 0;
}
