#include "platform/last_nets.h"
#include "platform/posix/last_nets_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/limits.h"
#include "platform/posix/text_file_posix.h"

namespace {
// Signals that end the run as SIGTERM does: the terminal given back, the results as far as written
// handed over, exit 128 + the signal. Those past SIGPIPE have no meaning of their own for the run
// (a CPU-time soft limit, user signals, timers nobody set).
constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
// Crashes: the terminal given back, then the action that was there before (a core dump).
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t CRASH_COUNT = sizeof CRASH_SIGNALS / sizeof CRASH_SIGNALS[0];

// The program's one static record: what the handlers need and get no other way.
struct Record {
  volatile sig_atomic_t tty = -1;
  termios saved{};
  termios raw{};
  char leave[64] = {};
  volatile sig_atomic_t leave_length = 0;
  volatile sig_atomic_t break_noted = 0;
  volatile sig_atomic_t termination = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t resized = 0;
  struct sigaction before_crash[CRASH_COUNT] = {};  // the actions the crash net took over
  bool restore_registered = false;                   // the atexit restore, registered once
  bool crash_net_installed = false;                  // the crash net, installed once
};
Record record;

}  // namespace

void give_terminal_back() {
  int tty = record.tty;
  if (tty < 0) return;
  write_all(tty, record.leave, static_cast<size_t>(record.leave_length));
  tcsetattr(tty, TCSANOW, &record.saved);
}

namespace {

void on_interrupt(int) { record.break_noted = 1; }
void on_termination(int signal_number) { record.termination = signal_number; }
void on_continue(int) { record.continued = 1; }
void on_resize(int) { record.resized = 1; }

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  action.sa_handler = handler;
  sigaction(signal_number, &action, nullptr);
}

// A stop request: the terminal as the user had it while stopped, raw again once continued.
void on_stop(int) {
  int saved_errno = errno;
  int tty = record.tty;
  if (tty >= 0) tcsetattr(tty, TCSANOW, &record.saved);
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  install(SIGTSTP, on_stop, SA_RESTART);
  tty = record.tty;
  if (tty >= 0) tcsetattr(tty, TCSANOW, &record.raw);
  record.continued = 1;
  errno = saved_errno;
}

void restore_at_exit() { give_terminal_back(); }

// A crash: the terminal as the user had it, then the action in place before the net (the
// default's core dump, or a sanitizer's report). A faulting instruction runs again when the
// handler returns and meets that action; a signal sent by a process is raised again, and comes
// once the handler has returned.
void on_crash(int signal_number, siginfo_t* info, void*) {
  give_terminal_back();
  for (size_t i = 0; i < CRASH_COUNT; ++i)
    if (CRASH_SIGNALS[i] == signal_number)
      sigaction(signal_number, &record.before_crash[i], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(signal_number);  // SI_USER, SI_TKILL, SI_QUEUE
}

void install_crash_net() {
  if (record.crash_net_installed) return;  // a second time would take the net for the action before it
  record.crash_net_installed = true;
  struct sigaction action {};
  sigfillset(&action.sa_mask);  // no stop or termination handler in between
  action.sa_flags = SA_SIGINFO;
  action.sa_sigaction = on_crash;
  for (size_t i = 0; i < CRASH_COUNT; ++i)
    sigaction(CRASH_SIGNALS[i], &action, &record.before_crash[i]);
}

}  // namespace

void install_last_nets() {
  // No SA_RESTART: a blocking open, read or write returns, so that the request is seen.
  install(SIGINT, on_interrupt, 0);
  for (int signal_number : TERMINATION_SIGNALS) install(signal_number, on_termination, 0);
  install_terminal_nets();
  install_crash_net();
  signal(SIGXFSZ, SIG_IGN);
  if (!record.restore_registered) record.restore_registered = std::atexit(restore_at_exit) == 0;
}

void open_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {  // a lower descriptor was free too: put it in place
      dup2(opened, fd);
      close(opened);
    }
  }
}

void install_terminal_nets() {
  // SA_RESTART: the file operations of the run go on; the key wait still wakes up.
  install(SIGTSTP, on_stop, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
}

// A handler may come between any two writes: the fences keep the compiler from moving the writes
// of the modes and bytes past the marks that say they are not to be used.
void keep_terminal(int fd, const termios& saved, const termios& raw) {
  record.tty = -1;  // not used by a handler while it changes
  std::atomic_signal_fence(std::memory_order_seq_cst);
  record.saved = saved;
  record.raw = raw;
  record.leave_length = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  record.tty = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void set_terminal_leave_bytes(const char* bytes, size_t length) {
  if (length > sizeof record.leave) length = sizeof record.leave;
  record.leave_length = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(record.leave, bytes, length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  record.leave_length = static_cast<sig_atomic_t>(length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void forget_terminal() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  record.tty = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

int kept_terminal() { return record.tty; }

void note_break() { record.break_noted = 1; }
bool break_noted() { return record.break_noted != 0; }
void forget_break() { record.break_noted = 0; }
int termination_signal() { return record.termination; }

bool take_continue_noted() {
  if (record.continued == 0) return false;
  record.continued = 0;
  return true;
}

bool take_resize_noted() {
  if (record.resized == 0) return false;
  record.resized = 0;
  return true;
}

void forget_noted_requests() {
  record.break_noted = 0;
  record.termination = 0;
  record.continued = 0;
  record.resized = 0;
}
