// How a run ends: the one place that exits the process. Every open results file gets the text
// written so far to disk, the console gives the terminal back, then the exit code is returned.
#pragma once

class Console;
class Graphics;

// The console to restore on exit and to show run-time errors on; nullptr when none is active.
void set_exit_console(Console* console);

// The graphics device to leave on exit while it is in graphics mode (its window closed, its
// picture written); nullptr when none.
void set_exit_graphics(Graphics* graphics);

// "Runtime error NNN at SSSS:OOOO." CR LF on standard output (at the console's cursor when
// standard output is the console's own terminal), then the exit code NNN.
[[noreturn]] void runtime_error(int code, unsigned place);

// Ends the process with the exit code after the clean-up above.
[[noreturn]] void end_process(int exit_code);

// Ctrl-Break: noted at once (from a signal handler or a key decoder), acted on by the console
// at its next operation.
void note_break();
bool break_noted();
void forget_break();

// Termination requests (SIGTERM, SIGHUP) noted by the signal handlers; 0 when none.
int termination_signal();

// SIGINT counts as Ctrl-Break; SIGTERM and SIGHUP end the run at the next console operation or
// blocking wait (reads are interrupted, not restarted).
void install_signal_handlers();

// The check that follows every file statement: a non-zero error number ends the run.
inline void check_io(int error, unsigned place) {
  if (error != 0) runtime_error(error, place);
}
