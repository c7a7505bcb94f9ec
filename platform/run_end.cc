#include "platform/run_end.h"

#include <cstdio>

#include "platform/last_nets.h"

void runtime_error(int code, unsigned place) {
  throw RunEnd{RunEnd::RUNTIME_ERROR, code, place};
}

void end_run(int exit_code) { throw RunEnd{RunEnd::REPORTED, exit_code}; }

void end_by_break(bool shown) { throw RunEnd{RunEnd::BREAK, EXIT_BREAK, PLACE_NONE, shown}; }

void end_by_signal(int signal_number) {
  throw RunEnd{RunEnd::SIGNAL, EXIT_SIGNAL_BASE + signal_number};
}

void act_on_noted_requests() {
  if (int signal_number = termination_signal()) end_by_signal(signal_number);
  if (break_noted()) end_by_break(false);
}

size_t format_runtime_error_line(const RunEnd& end, char* out) {
  int length = std::snprintf(out, 40, "Runtime error %03d at %04X:%04X.\r\n", end.exit_code,
                             (end.place >> 16) & 0xFFFF, end.place & 0xFFFF);
  return length > 0 ? static_cast<size_t>(length) : 0;
}
