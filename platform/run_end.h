// How a run ends: every end (a run-time error, Ctrl-Break, a termination signal, an end the device
// or the run reports itself) is one RunEnd value raised at once, with what a person is to read
// about it; only run_program (task/program.h) catches it. Nothing here ends the process.
#pragma once

#include <cstddef>
#include <string>

#include "platform/limits.h"

struct RunEnd {
  enum Kind {
    RUNTIME_ERROR,  // "Runtime error NNN at SSSS:OOOO." is still to be written
    REPORTED,       // the message (if any) is already shown at the console
    BREAK,          // Ctrl-Break or SIGINT: "^C" at the console, unless `shown`
    SIGNAL,         // a termination signal (SIGTERM, SIGHUP, SIGUSR1, ...): no message
    UNEXPECTED,     // an exception nobody expected: one line on standard error
  };
  Kind kind;
  int exit_code;
  unsigned place = PLACE_NONE;  // RUNTIME_ERROR only
  bool shown = false;           // BREAK only: the console has shown "^C" already
  // What a person reads on standard error after the terminal is given back, in English, given
  // where the end is raised: one line or several (LF between them, no program name); empty:
  // none, or for a run-time error where the computation stood or the error's own description.
  std::string diagnostic = {};
  // RUNTIME_ERROR only: the value a store could not keep (205: too large, 207: no number), when
  // the end came from one; end_message writes it.
  bool has_value = false;
  long double value = 0;
};

// The run-time error `code` at `place`: its exit code is the error number.
[[noreturn]] void runtime_error(int code, unsigned place);
[[noreturn]] void runtime_error(int code, unsigned place, std::string diagnostic);
// The same for a value that cannot be stored: the value is a number here, put into words only by
// end_message.
[[noreturn]] void runtime_error_of_value(int code, unsigned place, long double value);

// An end whose message the caller has shown already (or that has none): the graphics failure,
// too many nodes; or one said only on standard error (a refused name or picture).
[[noreturn]] void end_run(int exit_code);
[[noreturn]] void end_run(int exit_code, std::string diagnostic);

// Ctrl-Break: `shown` when the console has written "^C" already.
[[noreturn]] void end_by_break(bool shown);

// The hang-up's signal number (SIGHUP on POSIX): a terminal gone, a Windows console closed.
constexpr int HANG_UP_SIGNAL = 1;
// What a closed Windows console notes in place of a signal's number (no signal has it): the run
// ends as for a termination signal, with EXIT_CONSOLE_CLOSED.
constexpr int CONSOLE_CLOSED_REQUEST = 0x100;
// A termination signal (SIGHUP also for a terminal that hung up): exit code 128 + its number;
// CONSOLE_CLOSED_REQUEST: EXIT_CONSOLE_CLOSED.
[[noreturn]] void end_by_signal(int signal_number);

// The check that follows every file operation: a non-zero error number ends the run.
inline void check_io(int error, unsigned place) {
  if (error != 0) runtime_error(error, place);
}

// Acts on what the signal handlers noted: a termination signal ends the run with 128 + its
// number, a Ctrl-Break with 255. Called wherever the run waits or loops.
void act_on_noted_requests();

// The run-time error line of an end, CR LF included, into out (at least 40 bytes); its length.
size_t format_runtime_error_line(const RunEnd& end, char* out);

// What a run-time error says of itself: the error's description ("division by zero"), or for a
// value a store could not keep, the value ("1.2089e+60 is too large for a stored real").
[[gnu::cold]] std::string fault_description(const RunEnd& end);

// The lines for standard error of an end, LF between them, without the program's name: its
// diagnostic (for a run-time error without one: `stage` when not empty, else
// fault_description), a run-time error's number after the first line. Empty when none. Cold: an
// end that says something is the exception.
[[gnu::cold]] std::string end_message(const RunEnd& end, const std::string& stage = {});
