// The terminal's part of the last nets, for the terminal console alone (its modes are the POSIX
// terminal's): what the handlers give back and take again. Nothing here fails.
#pragma once

#include <termios.h>

#include <cstddef>

// The terminal of the run: its descriptor, the modes to give back, the raw modes to take again
// after a stop, and the bytes that leave its screen tidy (attributes, cursor shown, next row).
// Kept before raw mode is set, forgotten before the saved modes go back: a stop while the terminal
// is raw finds the modes to give back, and no continue takes raw mode again after the end.
void keep_terminal(int fd, const termios& saved, const termios& raw);
void set_terminal_leave_bytes(const char* bytes, size_t length);
void forget_terminal();
int kept_terminal();  // the descriptor kept, -1 when none

// Gives the kept terminal its leave bytes and its saved modes (nothing when none is kept).
// Async-signal-safe: the handlers and the X library's IO error handler call it.
void give_terminal_back();
