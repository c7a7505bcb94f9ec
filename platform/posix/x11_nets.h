// The last nets of the window on X11: the X library's handlers for a lost display (the terminal
// given back, one line, EXIT_DISPLAY_LOST) and for protocol errors (ignored). Nothing here fails.
#pragma once

// After a window was made through SDL on X11: the X library's IO error handler (the display
// connection lost) gives the terminal back, says so on standard error and ends the process with
// EXIT_DISPLAY_LOST; its error handler ignores protocol errors (a request about a window already
// gone), which are no lost display. False when the X library is not loaded.
bool install_display_loss_net();
// Before SDL starts on X11: loads the X library and installs the same error handler, so that SDL
// takes it for the handler in place before its own, puts it back when it quits, and then closes
// its connections (where a late protocol error is read). False without the X library.
bool install_x_protocol_error_net();
// The error handler installed, as the X library calls it: (Display*, XErrorEvent*).
using XProtocolErrorHandler = int (*)(void* display, void* event);
XProtocolErrorHandler x_protocol_error_handler();
