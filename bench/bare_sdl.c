/* A bare SDL2 program: from its start to its first frame in a 640x480 window, the least a window
   can cost: the video driver of SDL's own choice (no hint), the window cleared to the plot's grey
   and presented once by the quickest path SDL has on that driver, with no picture uploaded: on x11
   the window surface without GL (20.7 against 69.1 ms for a renderer's clear under Xvfb),
   elsewhere the renderer of SDL's own choice cleared (60.7 against 68.6 ms for the window surface
   under weston). It appends "presented <CLOCK_MONOTONIC ns>" to the file SPLINE_PLOT_TRACE names
   after that present, then waits for a byte (or the end) of standard input and quits.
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
    if (SDL_UpdateWindowSurface(window) != 0) return 1;
  } else {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == NULL) {
      fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
      return 1;
    }
    SDL_SetRenderDrawColor(renderer, 170, 170, 170, 255);
    SDL_RenderClear(renderer);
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
