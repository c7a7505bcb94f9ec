/*
 * Turns each way a run can end into a thrown RunEnd, and a caught RunEnd back into text. The
 * raising functions differ in kind, exit code and the optional fields they fill;
 * act_on_noted_requests picks between two of them from what was noted earlier. For a run-time
 * error, end_message builds the words and format_runtime_error_line the numbered line, both from
 * the same RunEnd.
 */
#include "platform/run_end.h"

#include <cmath>
#include <cstdio>

#include "platform/last_nets.h"
#include "platform/messages.h"
#include "platform/translation.h"

void runtime_error(int code, unsigned place) {
  throw RunEnd{RunEnd::RUNTIME_ERROR, code, place};
}

void runtime_error(int code, unsigned place, std::string diagnostic) {
  throw RunEnd{RunEnd::RUNTIME_ERROR, code, place, false, std::move(diagnostic)};
}

// The fields are filled by position, so their order in RunEnd matters. The diagnostic stays empty,
// which lets end_message fall back to the stage or to the value.
void runtime_error_of_value(int code, unsigned place, long double value) {
  throw RunEnd{RunEnd::RUNTIME_ERROR, code, place, false, {}, true, value};
}

void end_run(int exit_code) { throw RunEnd{RunEnd::REPORTED, exit_code}; }

void end_run(int exit_code, std::string diagnostic) {
  throw RunEnd{RunEnd::REPORTED, exit_code, PLACE_NONE, false, std::move(diagnostic)};
}

void end_by_break(bool shown) { throw RunEnd{RunEnd::BREAK, EXIT_BREAK, PLACE_NONE, shown}; }

void end_by_signal(int signal_number) {
  // SIGTERM (15) gives 128 + 15 = 143. The console request is no signal number and would give 384,
  // so it has its own code.
  throw RunEnd{RunEnd::SIGNAL, signal_number == CONSOLE_CLOSED_REQUEST
                                   ? EXIT_CONSOLE_CLOSED
                                   : EXIT_SIGNAL_BASE + signal_number};
}

void act_on_noted_requests() {
  // Tested first, so a termination signal wins when a break is noted too; 0 means none.
  if (int signal_number = termination_signal()) end_by_signal(signal_number);
  if (break_noted()) end_by_break(false);
}

namespace {
const char* description_of(int error) {
  switch (error) {
    case RUNTIME_FILE_NOT_FOUND: return tr("file not found");
    case RUNTIME_PATH_NOT_FOUND: return tr("path not found");
    case RUNTIME_TOO_MANY_OPEN_FILES: return tr("too many open files");
    case RUNTIME_ACCESS_DENIED: return tr("access denied");
    case RUNTIME_DISK_READ: return tr("disk read error");
    case RUNTIME_DISK_WRITE: return tr("disk write error");
    case RUNTIME_INVALID_NUMERIC_FORMAT: return tr("invalid numeric format");
    case RUNTIME_DIVISION_BY_ZERO: return tr("division by zero");
    case RUNTIME_FLOATING_OVERFLOW: return tr("floating-point overflow");
    case RUNTIME_INVALID_FLOATING_OPERATION: return tr("invalid floating-point operation");
    default: return tr("failure");
  }
}
}  // namespace

std::string fault_description(const RunEnd& end) {
  if (!end.has_value) return description_of(end.exit_code);
  if (std::isnan(end.value)) return tr("a result that is no number (an invalid operation)");
  if (std::isinf(end.value)) return tr("a result beyond the extended range");
  // Five significant digits keep even the largest long double short: 1.20893e60 becomes
  // "1.2089e+60".
  char value[40];
  std::snprintf(value, sizeof value, "%.5Lg", end.value);
  return filled(tr("%s is too large for a stored real"), {value});
}

std::string end_message(const RunEnd& end, const std::string& stage) {
  std::string text = end.diagnostic;
  if (end.kind == RunEnd::RUNTIME_ERROR) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", end.exit_code);
    std::string suffix = filled(tr(" (run-time error %s)"), {number});
    if (text.empty()) text = stage.empty() ? fault_description(end) : stage;
    // The number goes at the end of the first line, not of the text: with error 200, "a", LF, "b"
    // becomes "a (run-time error 200)", LF, "b".
    size_t first_end = first_line_end(text);
    if (first_end == std::string::npos) first_end = text.size();
    text.insert(first_end, suffix);
  }
  return text;
}

size_t format_runtime_error_line(const RunEnd& end, char* out) {
  // The upper 16 bits of place come before the colon, the lower 16 after it: 0x00010A2C prints as
  // 0001:0A2C. A three-digit code makes 33 characters, and the NUL written after them is not
  // counted in the result.
  int length = std::snprintf(out, 40, "Runtime error %03d at %04X:%04X.\r\n", end.exit_code,
                             (end.place >> 16) & 0xFFFF, end.place & 0xFFFF);
  return length > 0 ? static_cast<size_t>(length) : 0;
}
