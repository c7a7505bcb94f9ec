// The terminal console on a pseudo-terminal of the test's own: raw mode and its restore, the key
// wait on the terminal and on a second key source together, the lone ESC, the drawn frame.
#include "platform/posix/console_terminal.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/last_nets.h"
#include "platform/posix/last_nets_terminal.h"
#include "platform/run_end.h"

// The test's own tcsetattr, in front of the C library's: each change of the watched terminal's
// modes noted with the descriptor the last nets held at that moment.
namespace {
struct ModeChange {
  bool raw;
  int kept;
};
std::vector<ModeChange>* watched_changes = nullptr;
int watched_terminal = -1;
}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" int tcsetattr(int fd, int actions, const termios* modes) noexcept {
  using Real = int (*)(int, int, const termios*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
  if (watched_changes != nullptr && fd == watched_terminal)
    watched_changes->push_back({(modes->c_lflag & ICANON) == 0, kept_terminal()});
  return real(fd, actions, modes);
}

namespace {
// Keys of the graphics window: none for a while, then one; or Ctrl-Break noted instead.
class ScriptedSource : public KeySource {
 public:
  ScriptedSource(int silent_polls, int key, bool note_break_instead = false)
      : silent_polls_(silent_polls), key_(key), break_(note_break_instead) {}
  int poll_key(int timeout_ms) override {
    ++polls;
    longest_timeout = timeout_ms > longest_timeout ? timeout_ms : longest_timeout;
    if (polls <= silent_polls_) return -1;
    if (break_) {
      note_break();
      return -1;
    }
    return polls == silent_polls_ + 1 ? key_ : -1;
  }
  int polls = 0;
  int longest_timeout = 0;

 private:
  int silent_polls_;
  int key_;
  bool break_;
};

// Ends the process by SIGILL from its own instruction, the last nets in place, no core file.
[[noreturn]] void crash_by_a_trap() {
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  install_last_nets();
  __builtin_trap();
}

class TerminalConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    console_ = TerminalConsole::open_on(dup(slave_));
    ASSERT_NE(console_, nullptr);
  }
  void TearDown() override {
    console_.reset();
    close(slave_);
    close(master_);
    forget_break();
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string drawn() {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    char buffer[65536];
    while (poll(&p, 1, 50) > 0) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(TerminalConsoleTest, RawWhileOpenAndTheModesAsBeforeAfterwards) {
  termios during{};
  ASSERT_EQ(tcgetattr(slave_, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
  console_.reset();
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  EXPECT_EQ(after.c_cflag, before_.c_cflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc), 0);
}

// A crash of the run (a trapping instruction, not a signal sent by another process): the crash net
// gives the terminal its saved modes and the instruction, run again, ends the process by its
// signal as the default action does.
TEST_F(TerminalConsoleTest, ACrashGivesTheTerminalBackAndStillEndsTheProcessByItsSignal) {
  EXPECT_EXIT(crash_by_a_trap(), testing::KilledBySignal(SIGILL), "");
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc), 0);
}

// The last nets hold the terminal before raw mode is set, and no longer when the saved modes go
// back: a stop in between gives the user the modes the terminal has, and a continue there takes
// no raw mode again after the end.
TEST(TerminalConsoleOrder, TheNetsHoldTheTerminalWhileItIsRaw) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::vector<ModeChange> changes;
  watched_terminal = dup(slave);
  watched_changes = &changes;
  std::unique_ptr<TerminalConsole> console = TerminalConsole::open_on(watched_terminal, false);
  ASSERT_NE(console, nullptr);
  console->restore();
  watched_changes = nullptr;
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[0].raw);
  EXPECT_EQ(changes[0].kept, watched_terminal) << "raw mode set before the nets held the terminal";
  EXPECT_FALSE(changes[1].raw);
  EXPECT_EQ(changes[1].kept, -1) << "the saved modes back while the nets still held the terminal";
  console.reset();
  watched_terminal = -1;
  close(slave);
  close(master);
}

TEST_F(TerminalConsoleTest, FramesDrawOnlyWhatChanged) {
  console_->go_to(10, 3);
  console_->text_colour(14);
  console_->background(1);
  console_->write("AB", 2, false);
  std::string first = drawn();
  EXPECT_EQ(first.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "the first frame draws it all";
  EXPECT_NE(first.find("\x1b[3;1H         \x1b[0;93;44mAB\x1b[0;37;40m "),
            std::string::npos);
  console_->write("C", 1, false);
  EXPECT_EQ(drawn(), "\x1b[?25l\x1b[3;12H\x1b[0;93;44mC\x1b[0m\x1b[3;13H\x1b[?25h");
  // Colours 0-7 as SGR 30-37 in the terminal's order, 8-15 as 90-97, blinking as 5; code page
  // 866 as UTF-8, its control characters as their glyphs.
  console_->text_colour(16 + 4);  // red, blinking
  console_->background(3);
  console_->write("\x80", 1, false);
  console_->text_colour(9);
  console_->background(6);
  console_->write("\x01", 1, false);
  EXPECT_EQ(drawn(), "\x1b[?25l\x1b[3;13H\x1b[0;5;31;46m\xd0\x90\x1b[0m\x1b[3;14H\x1b[?25h"
                     "\x1b[?25l\x1b[3;14H\x1b[0;94;43m\xe2\x98\xba\x1b[0m\x1b[3;15H\x1b[?25h");
}

TEST_F(TerminalConsoleTest, KeyWaitEndsWithAKeyOfTheOtherSource) {
  ScriptedSource source(5, 'k');
  console_->set_key_source(&source);
  EXPECT_EQ(console_->read_key(), 'k');
  EXPECT_EQ(source.polls, 6);
  EXPECT_EQ(source.longest_timeout, 0);  // the source is asked between short terminal waits
}

TEST_F(TerminalConsoleTest, KeyWaitEndsWithATerminalKeyWhileTheOtherSourceIsSilent) {
  ScriptedSource source(1000000, 'k');
  console_->set_key_source(&source);
  type("\x1b[A" "\x03");
  EXPECT_EQ(console_->read_key(), 0);  // a cursor key: extended
  EXPECT_EQ(console_->read_key(), 3);  // Ctrl-C at the key wait is an ordinary key
}

TEST_F(TerminalConsoleTest, LoneEscapeAfterTheTimeout) {
  type("\x1b");
  EXPECT_EQ(console_->read_key(), 27);
  type("\xd0\x96");
  EXPECT_EQ(console_->read_key(), cp866_from_unicode(U'Ж'));
}

// Ctrl-Break from the window during the key wait, and Ctrl-C typed at a prompt: each ends the run
// with 255 after "^C" was shown on the terminal.
TEST_F(TerminalConsoleTest, CtrlBreakEndsTheRunWith255AfterShowingIt) {
  ScriptedSource source(3, 0, true);
  console_->set_key_source(&source);
  RunEnd end{};
  try {
    console_->read_key();
    ADD_FAILURE() << "the key wait went on after Ctrl-Break";
  } catch (const RunEnd& raised) {
    end = raised;
  }
  EXPECT_EQ(end.kind, RunEnd::BREAK);
  EXPECT_EQ(end.exit_code, 255);
  EXPECT_TRUE(end.shown);
  console_->set_key_source(nullptr);
  forget_break();

  type("ab\x03");
  char line[256];
  try {
    console_->read_line(line, 255);
    ADD_FAILURE() << "the prompt went on after Ctrl-C";
  } catch (const RunEnd& raised) {
    end = raised;
  }
  EXPECT_EQ(end.kind, RunEnd::BREAK);
  EXPECT_EQ(end.exit_code, 255);
  forget_break();
  // "^C" drawn for each: once at the key wait, once after the two typed characters.
  std::string shown = drawn();
  size_t first = shown.find("^C");
  ASSERT_NE(first, std::string::npos) << shown;
  size_t second = shown.find("^C", first + 2);
  ASSERT_NE(second, std::string::npos) << shown;
  EXPECT_NE(shown.find('b', first), std::string::npos);
  EXPECT_LT(shown.find('b', first), second);
}
}  // namespace
