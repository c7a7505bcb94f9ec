#include "platform/posix/console_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/cp866.h"
#include "platform/graphics_memory.h"
#include "platform/last_nets.h"
#include "platform/posix/last_nets_terminal.h"
#include "platform/png_file.h"
#include "platform/posix/kitty_encoder.h"
#include "platform/posix/sixel_encoder.h"
#include "platform/posix/text_file_posix.h"
#include "platform/translation.h"

namespace {
constexpr int ESCAPE_WAIT_MS = 30;      // a lone ESC: nothing followed it within this time
// The terminal's replies to the first questions, and then to the size questions, come within this.
constexpr int FIRST_REPLIES_MS = 1000;
constexpr int SIZE_REPLIES_MS = 500;
// Kitty's answer to its graphics query may come after DA1's (seen under load): awaited this long
// more when DA1 lists no sixel.
constexpr int GRAPHICS_ANSWER_GRACE_MS = 200;
// A round of questions still unanswered as the run ends: its replies are read and dropped for at
// most this long, so that they do not reach the next program as typed text.
constexpr int LAST_REPLIES_MS = 100;

// Colour numbers of the console (blue = 1, red = 4) as the terminal's SGR colour numbers.
constexpr int SGR_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A cell's character as the screen shows it (control characters by their glyphs), in UTF-8.
void append_glyph(std::string& out, unsigned char character) {
  char utf8[3];
  out.append(utf8, utf8_of(cp866_glyph(character), utf8));
}

// Text for the terminal after the screen: line ends stay line ends.
void append_glyph_or_control(std::string& out, unsigned char character) {
  if (character == '\r' || character == '\n')
    out += static_cast<char>(character);
  else
    append_glyph(out, character);
}

void append_attribute(std::string& out, unsigned char attribute) {
  int text = attribute & 0x0F;
  int background = (attribute >> 4) & 7;
  out += (attribute & 0x80) ? "\x1b[0;5;" : "\x1b[0;";
  out += std::to_string((text & 8 ? 90 : 30) + SGR_COLOUR[text & 7]);
  out += ';';
  out += std::to_string(40 + SGR_COLOUR[background]);
  out += 'm';
}

long long now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::open(bool draws) {
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return nullptr;
  return open_on(tty, draws);
}

std::unique_ptr<TerminalConsole> TerminalConsole::open_on(int tty, bool draws) {
  termios saved;
  if (tcgetattr(tty, &saved) != 0) {
    close(tty);
    return nullptr;
  }
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);  // Ctrl-C is a key
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The nets hold the terminal before it is raw: a stop from here on gives the saved modes back.
  keep_terminal(tty, saved, raw);
  install_terminal_nets();
  // TCSANOW: keys typed before the start stay for the dialogue.
  if (tcsetattr(tty, TCSANOW, &raw) != 0) {
    forget_terminal();
    close(tty);
    return nullptr;
  }
  std::unique_ptr<TerminalConsole> console(new TerminalConsole(tty, saved, raw));
  console->draws_ = draws;
  console->keep_leave_bytes();
  return console;
}

// cppcheck-suppress uninitMemberVarPrivate ; decoder_'s bytes are read only below its count
TerminalConsole::TerminalConsole(int tty, const termios& saved, const termios& raw)
    : tty_(tty), saved_(saved), raw_(raw) {
  read_size();
  frame_.reserve(32768);
}

TerminalConsole::~TerminalConsole() {
  TerminalConsole::restore();  // this class's own: no override runs in a destructor
  close(tty_);
}

void TerminalConsole::read_size() {
  winsize size{};
  if (ioctl(tty_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
}

// A terminal that is gone shows nothing more: a failed write is not an end of the run.
void TerminalConsole::send(const std::string& bytes) { write_all(tty_, bytes.data(), bytes.size()); }

bool TerminalConsole::take_noted_changes() {
  bool continued = take_continue_noted();  // the shell may have set modes of its own meanwhile
  bool resized = take_resize_noted();
  if (continued) tcsetattr(tty_, TCSANOW, &raw_);
  if (resized) read_size();
  if (continued || resized) redraw_all_ = true;
  return continued || resized;
}

// Graphics mode left: its screen goes, the terminal's own screen comes back as it was.
std::string TerminalConsole::picture_leave_bytes() const {
  std::string out;
  if (pictures_ == Pictures::kitty) out += "\x1b_Ga=d,q=2\x1b\\";
  out += "\x1b[0m\x1b[H\x1b[2J\x1b[?1049l";
  return out;
}

std::string TerminalConsole::leave_bytes() const {
  std::string out;
  if (picture_ != nullptr) out += picture_leave_bytes();
  if (drawn_) {
    // The row below the screen, or the terminal's last row when the screen fills it: the picture
    // stays, the shell's prompt starts at the left on an empty line.
    out += "\x1b[0m";
    move_to(out, 1, rows_ > CONSOLE_ROWS ? CONSOLE_ROWS + 1 : rows_);
    out += "\x1b[2K";
  }
  out += "\x1b[?25h";
  return out;
}

void TerminalConsole::keep_leave_bytes() {
  std::string bytes = leave_bytes();
  set_terminal_leave_bytes(bytes.data(), bytes.size());
}

void TerminalConsole::move_to(std::string& out, int column, int row) const {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

void TerminalConsole::present() {
  if (restored_ || !draws_ || picture_ != nullptr) return;
  bool first = !drawn_;
  int rows_before = rows_;
  take_noted_changes();
  frame_.clear();
  frame_ += "\x1b[?25l";  // no cursor flicker while the cells change
  if (redraw_all_) frame_ += "\x1b[0m\x1b[H\x1b[2J";
  int visible_rows = rows_ < CONSOLE_ROWS ? rows_ : CONSOLE_ROWS;
  int visible_columns = columns_ < CONSOLE_COLUMNS ? columns_ : CONSOLE_COLUMNS;
  int at_row = -1, at_column = -1;  // where the terminal's cursor is, 0-based; -1 unknown
  int attribute = -1;
  for (int row = 0; row < visible_rows; ++row) {
    for (int column = 0; column < visible_columns; ++column) {
      const ConsoleCell& wanted = cells_[row][column];
      if (!redraw_all_ && wanted == shown_[row][column]) continue;
      if (row != at_row || column != at_column) move_to(frame_, column + 1, row + 1);
      if (wanted.attribute != attribute) {
        append_attribute(frame_, wanted.attribute);
        attribute = wanted.attribute;
      }
      append_glyph(frame_, wanted.character);
      shown_[row][column] = wanted;
      at_row = row;
      at_column = column + 1;
      if (at_column >= columns_) at_row = -1;  // the terminal's own wrap is not relied on
    }
  }
  frame_ += "\x1b[0m";
  int cursor_row0 = cursor_row() - 1, cursor_column0 = cursor_column() - 1;
  if (cursor_row0 < visible_rows && cursor_column0 < visible_columns) {
    move_to(frame_, cursor_column0 + 1, cursor_row0 + 1);
    frame_ += "\x1b[?25h";
  }
  redraw_all_ = false;
  drawn_ = true;
  send(frame_);
  if (first || rows_ != rows_before) keep_leave_bytes();
}

void TerminalConsole::ring_bell() { send("\a"); }

ConsoleKey TerminalConsole::next_key() {
  long long pending_since = now_ms();
  for (;;) {
    ConsoleKey key;
    if (break_noted() || termination_signal()) return {};
    if (take_noted_changes()) {
      if (picture_ != nullptr)
        picture_dirty_ = true;
      else
        present();
    }
    // The picture is shown before any key, also one typed ahead, ends the wait.
    if (picture_ != nullptr && picture_dirty_) draw_picture();
    if (!typed_ahead_.empty()) {
      key = typed_ahead_.front();
      typed_ahead_.pop_front();
      return key;
    }
    if (decoder_.next(key, false)) {
      if (key.kind == ConsoleKey::REPLY) {  // a late reply: no key
        note_late_reply();
        continue;
      }
      return key;
    }

    int timeout = IDLE_ROUND_MS;
    // The rest of a started key, or of a reply, is awaited this long after the last byte.
    int rest_wait = decoder_.reply_open() ? TerminalKeyDecoder::REPLY_WAIT_MS : ESCAPE_WAIT_MS;
    if (decoder_.has_pending()) {
      long long left = pending_since + rest_wait - now_ms();
      timeout = left > 0 ? static_cast<int>(left) : 0;  // less than the idle round
    }
    if (key_source_ != nullptr && timeout > KEY_SOURCE_ROUND_MS)
      timeout = KEY_SOURCE_ROUND_MS;

    pollfd terminal{tty_, POLLIN, 0};
    int ready = poll(&terminal, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) return {};  // a signal: the caller acts on what it noted
      return {ConsoleKey::HANG_UP, 0};
    }
    if (ready > 0) {
      if (terminal.revents & POLLIN) {
        if (decoder_.room() == 0) decoder_.clear();  // never reached: every key is shorter
        ssize_t got = read(tty_, decoder_.free_space(), decoder_.room());
        if (got < 0 && errno == EINTR) return {};
        if (got <= 0) return {ConsoleKey::HANG_UP, 0};
        decoder_.added(static_cast<size_t>(got));
        pending_since = now_ms();
        continue;
      }
      return {ConsoleKey::HANG_UP, 0};  // POLLHUP or POLLERR without data
    }
    if (decoder_.has_pending() && now_ms() - pending_since >= rest_wait &&
        decoder_.next(key, true)) {
      if (key.kind == ConsoleKey::REPLY) {
        note_late_reply();
        continue;
      }
      return key;
    }
    if (key_from_source(key)) return key;
  }
}

void TerminalConsole::discard_pending_keys() {
  decoder_.clear();
  typed_ahead_.clear();
  tcflush(tty_, TCIFLUSH);
  drain_key_source();
}

bool TerminalConsole::show_standard_output_text(const char* text, size_t length) {
  // A console that draws nothing (the key wait) leaves the text to standard output itself.
  if (restored_ || !draws_ || tcgetpgrp(STDOUT_FILENO) < 0) return false;  // or it is elsewhere
  show_over_screen(text, length, rows_, columns_);
  return true;
}

void TerminalConsole::restore() {
  if (restored_) return;
  restored_ = true;
  std::string out = leave_bytes();
  for (size_t i = 0; i < exit_text_length(); ++i)
    append_glyph_or_control(out, static_cast<unsigned char>(exit_text()[i]));
  send(out);
  // Still raw: the replies of a round still unanswered are read and dropped. When every round was
  // answered nothing is read, and keys typed after the last one reach the next program.
  if (answers_.attributes_replies < rounds_asked_)
    await_replies(rounds_asked_, false, LAST_REPLIES_MS);
  // Forgotten first: a continue after this takes no raw mode again.
  forget_terminal();
  tcsetattr(tty_, TCSANOW, &saved_);
}

bool TerminalConsole::ask(const char* questions, int wanted, int timeout_ms) {
  send(questions);
  rounds_asked_ = wanted;
  return await_replies(wanted, false, timeout_ms);
}

void TerminalConsole::note_late_reply() {
  TerminalAnswers late;  // what it says comes too late; only that it ended a round counts
  if (take_terminal_reply(late, decoder_.reply(), decoder_.reply_length()))
    answers_.attributes_replies += late.attributes_replies;
}

bool TerminalConsole::await_replies(int wanted, bool kitty_wanted, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    ConsoleKey key;
    while (decoder_.next(key, false)) {
      if (key.kind == ConsoleKey::REPLY)
        take_terminal_reply(answers_, decoder_.reply(), decoder_.reply_length());
      else if (!restored_)
        typed_ahead_.push_back(key);
    }
    if (kitty_wanted ? answers_.kitty : answers_.attributes_replies >= wanted) return true;
    // The key wait acts on these; at the end only the time ends the wait.
    if (!restored_ && (break_noted() || termination_signal())) return false;
    long long left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd terminal{tty_, POLLIN, 0};
    int ready = poll(&terminal, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;  // a resize, a continue: the wait goes on
    if (ready < 0) return false;
    if (ready == 0) continue;
    if ((terminal.revents & POLLIN) == 0) return false;  // a hang-up: the key wait finds it
    if (decoder_.room() == 0) decoder_.clear();
    ssize_t got = read(tty_, decoder_.free_space(), decoder_.room());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    decoder_.added(static_cast<size_t>(got));
  }
}

PictureArea TerminalConsole::current_area() const { return resized_area(area_, rows_, columns_); }

bool TerminalConsole::can_show_picture(const std::string& png_library, std::string& note) {
  if (pictures_ == Pictures::unasked) {
    pictures_ = Pictures::none;
    if (!restored_ && ask(TERMINAL_FIRST_QUESTIONS, 1, FIRST_REPLIES_MS) && !answers_.kitty &&
        !answers_.sixel)
      await_replies(1, true, GRAPHICS_ANSWER_GRACE_MS);
    if (answers_.attributes_replies >= 1 && (answers_.kitty || answers_.sixel)) {
      pictures_ = answers_.kitty ? Pictures::kitty : Pictures::sixel;
      png_library_ = png_library;
      std::string reason;
      if (pictures_ == Pictures::kitty && !png_library_loads(png_library_, reason)) {
        // Kitty's protocol takes a PNG: without libpng, sixel when the terminal has it.
        pictures_ = answers_.sixel ? Pictures::sixel : Pictures::none;
        note = filled(answers_.sixel ? tr("the picture for kitty's protocol cannot be made: libpng "
                                          "cannot be loaded (%s); it is shown in sixel")
                                     : tr("the picture for kitty's protocol cannot be made: libpng "
                                          "cannot be loaded (%s)"),
                      {reason});
      }
      if (pictures_ != Pictures::none) ask(TERMINAL_SIZE_QUESTIONS, 2, SIZE_REPLIES_MS);
      winsize size{};
      int window_width = 0, window_height = 0;
      if (ioctl(tty_, TIOCGWINSZ, &size) == 0) {
        window_width = size.ws_xpixel;
        window_height = size.ws_ypixel;
      }
      area_ = picture_area(answers_, rows_, columns_, window_width, window_height);
    }
  }
  if (pictures_ == Pictures::none) return false;
  return fit_picture(current_area()).width != 0;
}

std::string TerminalConsole::picture_note() const { return reduction_note(shown_fit_); }

void TerminalConsole::show_picture(const PictureSource* source) {
  if (restored_) return;
  if (source != nullptr && picture_ == nullptr) {
    picture_ = source;
    picture_dirty_ = true;
    send("\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
    keep_leave_bytes();
  } else if (source == nullptr && picture_ != nullptr) {
    send(picture_leave_bytes());
    picture_ = nullptr;
    picture_dirty_ = false;
    redraw_all_ = true;  // the cells are drawn whole again
    keep_leave_bytes();
  }
}

void TerminalConsole::draw_picture() {
  picture_dirty_ = false;
  Rgb palette[16];
  picture_->picture_palette(palette);
  PictureArea area = current_area();
  PictureFit fit = fit_picture(area);
  if (fit.width == 0) return;
  std::string out = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  // The cursor below the picture, hidden while the picture is shown.
  std::string cursor;
  int rows = picture_rows(fit, area.cell_height);
  move_to(cursor, 1, rows + 1 < rows_ ? rows + 1 : rows_);
  shown_fit_ = fit;
  if (pictures_ != Pictures::kitty) {
    size_t begin = out.size();
    if (fit.factor >= 1) {
      out += encode_sixel(picture_->picture_pixels(), GRAPHICS_WIDTH, GRAPHICS_HEIGHT, palette,
                          fit.factor);
    } else {
      std::vector<uint8_t> pixels = fitted_pixels(picture_->picture_pixels(), fit);
      out += encode_sixel(pixels.data(), fit.width, fit.height, palette);
    }
    size_t end = out.size();
    send_answerable(out + cursor, begin, end, "\x1b\\");
    return;
  }
  // Kitty's protocol: the picture at the fit's size, enlarged or reduced here as for sixel, shown
  // pixel for pixel, so that each pixel of the plot is a whole square of the screen's; in strips
  // of whole text rows, each made and sent by itself.
  out += "\x1b_Ga=d,q=2\x1b\\";
  if (!send_answerable(out, 0, 0, "")) return;
  std::vector<uint8_t> reduced;
  if (fit.reduced()) reduced = fitted_pixels(picture_->picture_pixels(), fit);
  int strip = kitty_strip_height(fit, area.cell_height);
  for (int top = 0; top < fit.height; top += strip) {
    int count = fit.height - top < strip ? fit.height - top : strip;
    std::vector<uint8_t> enlarged;
    const uint8_t* pixels = nullptr;
    if (fit.reduced()) {
      pixels = reduced.data() + static_cast<size_t>(top) * static_cast<size_t>(fit.width);
    } else {
      enlarged = enlarged_rows(picture_->picture_pixels(), fit, top, count);
      pixels = enlarged.data();
    }
    std::string png;
    if (encode_png_picture(pixels, fit.width, count, palette, png, png_library_) != 0) return;
    std::string bytes;
    move_to(bytes, 1, top > 0 ? 1 + top / area.cell_height : 1);  // top > 0: the cell is known
    size_t begin = bytes.size();
    bytes += kitty_picture(png);
    size_t end = bytes.size();
    if (top + count >= fit.height) bytes += cursor;
    // A cut short transfer is ended with no picture.
    if (!send_answerable(bytes, begin, end, "\x1b\\\x1b_Gm=0;\x1b\\")) return;
  }
}

bool TerminalConsole::send_answerable(const std::string& bytes, size_t begin, size_t end,
                                      const char* cut_off) {
  constexpr size_t PIECE = 4096;
  int flags = fcntl(tty_, F_GETFL);
  // Not blocking: a terminal that reads nothing for a while leaves the wait answerable.
  if (flags >= 0) fcntl(tty_, F_SETFL, flags | O_NONBLOCK);
  size_t at = 0;
  const size_t keys_before = typed_ahead_.size();  // a key typed ahead still sees the picture
  while (at < bytes.size()) {
    if (break_noted() || termination_signal() || typed_ahead_.size() > keys_before) break;
    pollfd terminal{tty_, POLLIN | POLLOUT, 0};
    int ready = poll(&terminal, 1, IDLE_ROUND_MS);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    if (terminal.revents & POLLIN) {  // keys are kept for the key wait, replies dropped
      if (decoder_.room() == 0) decoder_.clear();
      ssize_t got = read(tty_, decoder_.free_space(), decoder_.room());
      if (got > 0) {
        decoder_.added(static_cast<size_t>(got));
        ConsoleKey key;
        while (decoder_.next(key, false))
          if (key.kind != ConsoleKey::REPLY) typed_ahead_.push_back(key);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        break;  // a hang-up: the key wait finds it
      }
      continue;
    }
    if ((terminal.revents & POLLOUT) == 0) break;  // POLLHUP or POLLERR
    size_t piece = bytes.size() - at < PIECE ? bytes.size() - at : PIECE;
    ssize_t written = ::write(tty_, bytes.data() + at, piece);
    if (written > 0)
      at += static_cast<size_t>(written);
    else if (written == 0 || (errno != EINTR && errno != EAGAIN))
      break;  // a terminal that is gone shows nothing more
  }
  if (flags >= 0) fcntl(tty_, F_SETFL, flags);
  if (at > begin && at < end) send(cut_off);
  return at == bytes.size();
}
