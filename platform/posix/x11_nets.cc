#include "platform/posix/x11_nets.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/limits.h"
#include "platform/messages.h"
#include "platform/posix/last_nets_terminal.h"
#include "platform/posix/shared_library.h"
#include "platform/posix/text_file_posix.h"

namespace {
constexpr const char* X11_LIBRARY_NAME = "libX11.so.6";

// The line of a lost display, in the user's language, found before the handler can be called.
const char* lost_line = DISPLAY_LOST_LINE;

// The X library's IO error handler: it must not return, since the library exits after it.
extern "C" int on_display_lost(void*) {
  give_terminal_back();
  write_all(STDERR_FILENO, PROGRAM_NAME, std::strlen(PROGRAM_NAME));
  write_all(STDERR_FILENO, ": ", 2);
  write_all(STDERR_FILENO, lost_line, std::strlen(lost_line));
  write_all(STDERR_FILENO, "\n", 1);
  _exit(EXIT_DISPLAY_LOST);
}

// The X library's error handler: a protocol error (a request about a window already gone, say)
// is not a lost display, and the library's own handler would end the process with 1. Ignored.
extern "C" int on_x_protocol_error(void*, void*) { return 0; }

using IoHandler = int (*)(void*);
using SetIoHandler = IoHandler (*)(IoHandler);
using SetErrorHandler = XProtocolErrorHandler (*)(XProtocolErrorHandler);
}  // namespace

bool install_display_loss_net() {
  SetIoHandler set_io_handler = nullptr;
  SetErrorHandler set_error_handler = nullptr;
  const LibraryFunction table[] = {{"XSetIOErrorHandler", function_slot(set_io_handler)},
                                   {"XSetErrorHandler", function_slot(set_error_handler)}};
  std::string reason;
  // Only the library SDL has loaded: a display that is not X has none.
  if (!open_library(X11_LIBRARY_NAME, table, 2, reason, true)) return false;
  lost_line = display_lost_line();
  set_io_handler(on_display_lost);
  set_error_handler(on_x_protocol_error);
  return true;
}

bool install_x_protocol_error_net() {
  // Loaded here, before SDL loads it; kept for the process's life, since the handler is the
  // library's state.
  SetErrorHandler set_error_handler = nullptr;
  const LibraryFunction table[] = {{"XSetErrorHandler", function_slot(set_error_handler)}};
  std::string reason;
  if (!open_library(X11_LIBRARY_NAME, table, 1, reason)) return false;
  set_error_handler(on_x_protocol_error);
  return true;
}

XProtocolErrorHandler x_protocol_error_handler() { return on_x_protocol_error; }
