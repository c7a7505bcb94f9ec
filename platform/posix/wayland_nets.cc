/*
 * Asks the connection behind an SDL window twice: first for an error the client library has
 * recorded, then at the socket, for a hang-up the library has not met yet.
 */
#include "platform/posix/wayland_nets.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <string>

#include "platform/posix/sdl_library.h"
#include "platform/posix/shared_library.h"

namespace {
constexpr const char* WAYLAND_LIBRARY_NAME = "libwayland-client.so.0";
using GetError = int (*)(wl_display*);
using GetFd = int (*)(wl_display*);
}  // namespace

bool wayland_compositor_gone(const SdlLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before filling info, so it must be set first.
  SDL_VERSION(&info.version);
  if (!sdl.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr)
    return false;
  GetError get_error = nullptr;
  GetFd get_fd = nullptr;
  const LibraryFunction table[] = {{"wl_display_get_error", function_slot(get_error)},
                                   {"wl_display_get_fd", function_slot(get_fd)}};
  std::string reason;
  // Fills both pointers through the table; neither may be called unless this succeeds.
  if (!open_library(WAYLAND_LIBRARY_NAME, table, 2, reason, true)) return false;
  if (get_error(info.info.wl.display) != 0) return true;
  // A compositor that has ended leaves its end of the socket closed: POLLHUP, reported whatever
  // the events asked.
  pollfd connection = {get_fd(info.info.wl.display), 0, 0};
  // With timeout 0, poll gives 0 at once for a quiet live socket and -1 if it fails; both count as
  // not gone.
  return poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
