// The last nets on Windows: a console control handler instead of signal handlers. Ctrl-C and
// Ctrl-Break note Ctrl-Break, as SIGINT does on POSIX; the console's window closed notes an end of
// its own (EXIT_CONSOLE_CLOSED), a log-off or a shutdown a termination (the hang-up a closed
// terminal gives on POSIX). A read or write of the main
// thread that waits is cancelled, so that the request is seen at once. An exception nobody handles
// (an access violation, say) gives the console kept back, then takes its course: the filter in
// place before the net, then the system's end of the process with the exception's code. There is
// no terminal to give back and no X display, so those nets have nothing to do.
#include "platform/last_nets.h"
#include "platform/windows/last_nets_console.h"

#include <windows.h>

#include <atomic>

#include "platform/run_end.h"

namespace {
// A log-off or a shutdown under the run ends it as a hung-up terminal does.
constexpr int SESSION_ENDED_SIGNAL = HANG_UP_SIGNAL;
// How long the handler keeps the console's close waiting, so that the run can end itself (the
// system ends the process when the handler returns, and at the latest after five seconds).
constexpr DWORD CLOSE_GRACE_MS = 4000;

// The program's one static record: what the handlers need and get no other way.
struct Record {
  std::atomic<int> break_noted{0};
  std::atomic<int> termination{0};
  std::atomic<HANDLE> main_thread{nullptr};  // whose waiting read or write a request cancels
  bool handler_installed = false;
  // The console to give back: read by the crash filter only while console_kept is set.
  std::atomic<int> console_kept{0};
  HANDLE console_input = nullptr;
  HANDLE console_output = nullptr;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
  LPTOP_LEVEL_EXCEPTION_FILTER before_crash = nullptr;  // the filter the crash net took over
  bool crash_net_installed = false;                     // installed once
};
Record record;

// Plain console calls on the values kept, no allocation, no lock of the program's: the state of
// the process at a crash is not to be trusted.
void give_console_back() {
  if (record.console_kept.exchange(0) == 0) return;
  SetConsoleMode(record.console_output, record.output_mode);
  SetConsoleTextAttribute(record.console_output, record.attributes);
  SetConsoleCursorInfo(record.console_output, &record.cursor);
  SetConsoleMode(record.console_input, record.input_mode);
}

// A crash: the console as the user had it, then the filter in place before the net (the C
// runtime's), and with it the system's own end of a crash (its report, the exception's code).
LONG WINAPI on_crash(EXCEPTION_POINTERS* exception) {
  give_console_back();
  if (record.before_crash != nullptr) return record.before_crash(exception);
  return EXCEPTION_CONTINUE_SEARCH;
}

void wake_main_thread() {
  HANDLE thread = record.main_thread.load();
  if (thread != nullptr) CancelSynchronousIo(thread);
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      record.break_noted = 1;
      wake_main_thread();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      record.termination = event == CTRL_CLOSE_EVENT ? CONSOLE_CLOSED_REQUEST : SESSION_ENDED_SIGNAL;
      wake_main_thread();
      Sleep(CLOSE_GRACE_MS);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void install_last_nets() {
  if (record.main_thread.load() == nullptr) {
    HANDLE thread = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0,
                        FALSE, DUPLICATE_SAME_ACCESS))
      record.main_thread = thread;
  }
  if (!record.handler_installed)
    record.handler_installed = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  if (!record.crash_net_installed) {  // a second time would take the net for the filter before it
    record.crash_net_installed = true;
    record.before_crash = SetUnhandledExceptionFilter(on_crash);
  }
}

void keep_console(HANDLE input, DWORD input_mode, HANDLE output, DWORD output_mode,
                  WORD attributes, const CONSOLE_CURSOR_INFO& cursor) {
  record.console_kept = 0;  // not used by the filter while it changes
  record.console_input = input;
  record.console_output = output;
  record.input_mode = input_mode;
  record.output_mode = output_mode;
  record.attributes = attributes;
  record.cursor = cursor;
  record.console_kept = 1;
}

void forget_console() { record.console_kept = 0; }
bool console_kept() { return record.console_kept != 0; }

void open_closed_standard_streams() {
  constexpr DWORD STREAMS[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD stream : STREAMS) {
    HANDLE handle = GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    // The device that makes the stream's use fail: input write-only, output and error read-only.
    DWORD access = stream == STD_INPUT_HANDLE ? GENERIC_WRITE : GENERIC_READ;
    HANDLE null_device = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(stream, null_device);
  }
}

void install_terminal_nets() {}

void note_break() { record.break_noted = 1; }
bool break_noted() { return record.break_noted != 0; }
void forget_break() { record.break_noted = 0; }
int termination_signal() { return record.termination; }
bool take_continue_noted() { return false; }
bool take_resize_noted() { return false; }

void forget_noted_requests() {
  record.break_noted = 0;
  record.termination = 0;
}
