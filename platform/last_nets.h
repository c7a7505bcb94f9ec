// The last nets of a run, for what comes without a caller: signal handlers that note requests, the
// terminal given back on a stop and taken again on continue, at an exit() inside a library (the X
// display's loss: platform/posix/x11_nets.h). They use the program's one static record; nothing here fails.
#pragma once

#include <cstddef>

// Installs the signal handlers (SIGINT notes Ctrl-Break; SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and the
// signals with no meaning of their own for the run, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF
// and SIGXCPU, note a termination; SIGTSTP gives the terminal back before the stop; SIGCONT and
// SIGWINCH are noted; SIGXFSZ is ignored, so that a file-size limit is a failed write; SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT give the terminal back and the crash takes its course) and
// the atexit restore.
void install_last_nets();

// Standard input, output or error closed at start: each is opened onto /dev/null in the mode that
// makes its use fail (input write-only, output and error read-only), so that no file of the run
// takes descriptor 0, 1 or 2, and a read or write meant for a closed stream fails as it should.
void open_closed_standard_streams();

// The handlers that a terminal of the run needs (SIGTSTP, SIGCONT, SIGWINCH), also installed by
// install_last_nets.
void install_terminal_nets();

// Requests noted by the handlers (or by a key decoder, for Ctrl-Break).
void note_break();
bool break_noted();
void forget_break();
int termination_signal();  // 0 when none; else the signal's number
// A stop and continue, or a resize, since the last call: the screen is to be drawn again.
bool take_continue_noted();
bool take_resize_noted();

// Forgets every noted request: each run in one process starts with none (tests, fuzzers).
void forget_noted_requests();
