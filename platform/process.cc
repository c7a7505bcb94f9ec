#include "platform/process.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/text_file.h"

namespace {
Console* exit_console = nullptr;
Graphics* exit_graphics = nullptr;
volatile sig_atomic_t break_flag = 0;
volatile sig_atomic_t termination_flag = 0;

void on_interrupt(int) { break_flag = 1; }
void on_termination(int signal_number) { termination_flag = signal_number; }

void write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// Graphics mode is left before any message, so that the message is shown on the text screen.
void leave_graphics() {
  if (Graphics* graphics = exit_graphics) {
    exit_graphics = nullptr;  // once: leaving graphics cannot end the run a second time
    graphics->close();
  }
}
}  // namespace

void set_exit_console(Console* console) { exit_console = console; }
void set_exit_graphics(Graphics* graphics) { exit_graphics = graphics; }

void runtime_error(int code, unsigned place) {
  char message[64];
  int length = std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.\r\n", code,
                             (place >> 16) & 0xFFFF, place & 0xFFFF);
  // Results written to standard output come before the message, as they were written first.
  flush_all_output_files();
  leave_graphics();
  if (exit_console == nullptr ||
      !exit_console->show_standard_output_text(message, static_cast<size_t>(length)))
    write_all(STDOUT_FILENO, message, static_cast<size_t>(length));
  end_process(code);
}

void end_process(int exit_code) {
  flush_all_output_files();
  leave_graphics();
  if (exit_console != nullptr) exit_console->restore();
  _exit(exit_code);
}

void note_break() { break_flag = 1; }
bool break_noted() { return break_flag != 0; }
void forget_break() { break_flag = 0; }
int termination_signal() { return termination_flag; }

void install_signal_handlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns so the flag is seen
  action.sa_handler = on_interrupt;
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = on_termination;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}
