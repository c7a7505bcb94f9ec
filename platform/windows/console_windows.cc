/*
 * Draws a screen of cells into the Windows console's buffer and turns its input records into keys.
 * open() saves the console's modes, colours and cursor and then makes the input raw. After that
 * present() writes what differs from shown_, the copy of what was last drawn, while next_key()
 * queues the keys of the input records in keys_ and hands them out one by one. A size record met
 * there measures the window again and redraws it all. restore() puts back what open() saved and
 * writes the exit text; restored_ makes later calls of it, and of present(), do nothing.
 */
#include "platform/windows/console_windows.h"

#include <cstring>
#include <string>

#include "platform/cp866.h"
#include "platform/last_nets.h"
#include "platform/windows/last_nets_console.h"
#include "platform/limits.h"

namespace {
constexpr DWORD RECORDS_AT_ONCE = 64;
constexpr size_t WIDE_CHUNK = 4096;  // UTF-16 units of one WriteConsoleW
constexpr unsigned REPEATS_KEPT = 64;  // of one key held down, as the console counted them
// The console's own key translation into escape sequences (Windows 10's), not wanted here.
constexpr DWORD VIRTUAL_TERMINAL_INPUT = 0x0200;
constexpr unsigned char DEL_CHARACTER = 0x7F;

// The colour numbers of the console are the bits of the Windows console's attributes.
static_assert(FOREGROUND_BLUE == 1 && FOREGROUND_GREEN == 2 && FOREGROUND_RED == 4 &&
              FOREGROUND_INTENSITY == 8 && BACKGROUND_BLUE == 0x10 && BACKGROUND_GREEN == 0x20 &&
              BACKGROUND_RED == 0x40);

// Asked only for keys that brought no character. The ranges lean on the order of the virtual key
// codes: VK_PRIOR to VK_DOWN takes in Page Up, Page Down, End, Home and the four cursor keys.
bool is_extended(WORD virtual_key) {
  return (virtual_key >= VK_PRIOR && virtual_key <= VK_DOWN) || virtual_key == VK_INSERT ||
         virtual_key == VK_DELETE || (virtual_key >= VK_F1 && virtual_key <= VK_F24);
}

// A typed UTF-16 unit as a key: NONE for the second half of a surrogate pair (its first half
// was the LOST key already).
ConsoleKey key_of_character(wchar_t unit) {
  // U+1F600 arrives as 0xD83D and 0xDE00: the first unit gives one LOST key, the second nothing,
  // so one typed character counts once.
  if (unit >= 0xDC00 && unit <= 0xDFFF) return {};
  if (unit >= 0xD800 && unit <= 0xDBFF) return {ConsoleKey::LOST, 0};
  if (unit == DEL_CHARACTER) return {ConsoleKey::CHARACTER, KEY_BACKSPACE};
  if (unit < 0x80) return {ConsoleKey::CHARACTER, static_cast<unsigned char>(unit)};
  // 0 means here that the code page has no such character; units below 0x80 have returned already,
  // so it cannot be confused with a real one.
  unsigned char byte = cp866_from_unicode(static_cast<char32_t>(unit));
  if (byte == 0) return {ConsoleKey::LOST, 0};
  return {ConsoleKey::CHARACTER, byte};
}

void append_wide(std::wstring& out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    // CR and LF must move the cursor, so they bypass the glyph table, which would make visible
    // characters of them.
    out += byte == '\r' || byte == '\n' ? static_cast<wchar_t>(byte)
                                        : windows_console_character(byte);
  }
}
}  // namespace

WORD windows_console_attribute(unsigned char attribute) {
  return static_cast<WORD>(attribute & 0x7F);
}

wchar_t windows_console_character(unsigned char character) {
  return static_cast<wchar_t>(cp866_glyph(character));
}

// out must have room for count cells; present() passes a buffer of a full row.
void windows_console_row(const ConsoleCell* cells, int count, CHAR_INFO* out) {
  for (int i = 0; i < count; ++i) {
    out[i].Char.UnicodeChar = windows_console_character(cells[i].character);
    out[i].Attributes = windows_console_attribute(cells[i].attribute);
  }
}

void windows_console_keys(const INPUT_RECORD& record, std::deque<ConsoleKey>& keys) {
  if (record.EventType != KEY_EVENT) return;
  const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  wchar_t unit = event.uChar.UnicodeChar;
  if (!event.bKeyDown) {
    // Alt's release after digits of the numeric keypad brings the character they made.
    if (event.wVirtualKeyCode == VK_MENU && unit != 0) {
      // The second half of a surrogate pair comes back as NONE and must not be queued.
      ConsoleKey key = key_of_character(unit);
      if (key.kind != ConsoleKey::NONE) keys.push_back(key);
    }
    return;
  }
  bool alt = (event.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  bool ctrl = (event.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  ConsoleKey key;
  // Alt with x carries the unit 'x' but no Ctrl, so it falls through to EXTENDED; AltGr with Q
  // carries '@' with both Alt and Ctrl and stays the character 64.
  if (unit != 0 && !(alt && !ctrl))  // AltGr is Ctrl with Alt: its characters are text
    key = key_of_character(unit);
  else if ((unit != 0 && alt) || is_extended(event.wVirtualKeyCode))
    key = {ConsoleKey::EXTENDED, 0};
  // Bare shift keys have no character and are not extended, so key is still NONE here.
  if (key.kind == ConsoleKey::NONE) return;
  // A count of 0 still stands for one press. The upper bound keeps a single record, whose 16-bit
  // count can reach 65535, from flooding the queue.
  unsigned repeats = event.wRepeatCount == 0 ? 1u : event.wRepeatCount;
  if (repeats > REPEATS_KEPT) repeats = REPEATS_KEPT;
  for (unsigned i = 0; i < repeats; ++i) keys.push_back(key);
}

std::unique_ptr<WindowsConsole> WindowsConsole::open(bool draws) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD input_mode = 0;
  // GetConsoleMode fails on a file or a pipe, which makes it the test for a real console as well
  // as the way to get the mode.
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &input_mode))
    return nullptr;
  // The console's own screen buffer, whatever standard output is (a results pipe, a file).
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return nullptr;
  DWORD output_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO buffer;
  CONSOLE_CURSOR_INFO cursor;
  if (!GetConsoleMode(output, &output_mode) || !GetConsoleScreenBufferInfo(output, &buffer) ||
      !GetConsoleCursorInfo(output, &cursor)) {
    // From here on each failing path must close output itself; no object owns it yet.
    CloseHandle(output);
    return nullptr;
  }
  // Raw keys: Ctrl-C a key (3), no line editing or echo by the console, no mouse; sizes reported.
  DWORD raw = (input_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                                VIRTUAL_TERMINAL_INPUT)) |
              ENABLE_WINDOW_INPUT;
  // Kept before the console turns raw: a crash from here on gives it back (the crash net).
  keep_console(input, input_mode, output, output_mode, buffer.wAttributes, cursor);
  if (!SetConsoleMode(input, raw)) {
    // The kept state names the output handle, so it is dropped before that handle is closed.
    forget_console();
    CloseHandle(output);
    return nullptr;
  }
  // The constructor is private, out of reach of std::make_unique. From here the object owns output
  // and restores the console when it is destroyed.
  std::unique_ptr<WindowsConsole> console(
      new WindowsConsole(input, output, input_mode, output_mode, buffer, cursor));
  console->draws_ = draws;
  return console;
}

WindowsConsole::WindowsConsole(HANDLE input, HANDLE output, DWORD input_mode, DWORD output_mode,
                               const CONSOLE_SCREEN_BUFFER_INFO& buffer,
                               const CONSOLE_CURSOR_INFO& cursor)
    : input_(input),
      output_(output),
      saved_input_mode_(input_mode),
      saved_output_mode_(output_mode),
      saved_buffer_(buffer),
      saved_cursor_(cursor) {
  read_window();
}

WindowsConsole::~WindowsConsole() {
  WindowsConsole::restore();  // this class's own: no override runs in a destructor
  // Closed only after restore(), which still writes through it. input_ is the process's standard
  // handle and stays open.
  CloseHandle(output_);
}

// Measures from the window's top left corner to the end of the buffer: with 300 buffer rows and
// Top at 290, rows comes to 10. The results are held between 0 and the screen's size, so loops
// over rows_ and columns_ stay inside cells_ and shown_. If the query fails, the earlier values
// stand.
void WindowsConsole::read_window() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return;
  origin_left_ = info.srWindow.Left;
  origin_top_ = info.srWindow.Top;
  int rows = info.dwSize.Y - origin_top_;
  int columns = info.dwSize.X - origin_left_;
  rows_ = rows < CONSOLE_ROWS ? (rows > 0 ? rows : 0) : CONSOLE_ROWS;
  columns_ = columns < CONSOLE_COLUMNS ? (columns > 0 ? columns : 0) : CONSOLE_COLUMNS;
}

void WindowsConsole::write_text(const wchar_t* text, size_t length) {
  while (length > 0) {
    DWORD chunk = static_cast<DWORD>(length > WIDE_CHUNK ? WIDE_CHUNK : length);
    DWORD written = 0;
    // A call may write less than asked, so the loop goes on from what was written; without the
    // test for 0 it could spin forever.
    if (!WriteConsoleW(output_, text, chunk, &written, nullptr) || written == 0) return;
    text += written;
    length -= written;
  }
}

void WindowsConsole::present() {
  if (restored_ || !draws_) return;
  if (redraw_all_) {
    // As a terminal's screen is emptied: the window's rows, in the colours of before the run.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_, &info)) {
      // The fill runs on from row to row across the whole buffer width, hence full rows from
      // column 0. srWindow's edges are inclusive: Top 0 and Bottom 24 make 25 rows.
      DWORD count = static_cast<DWORD>(info.dwSize.X) *
                    static_cast<DWORD>(info.srWindow.Bottom - info.srWindow.Top + 1);
      COORD start = {0, info.srWindow.Top};
      DWORD done = 0;
      FillConsoleOutputCharacterW(output_, L' ', count, start, &done);
      FillConsoleOutputAttribute(output_, saved_buffer_.wAttributes, count, start, &done);
    }
  }
  CHAR_INFO row_cells[CONSOLE_COLUMNS];
  for (int row = 0; row < rows_; ++row) {
    // Narrows the row to the span from the first to the last changed cell; equal cells between
    // them are written again. Changes in columns 5 and 9 give first 5, last 9 and count 5. In an
    // unchanged row first passes last and the row is skipped.
    int first = 0, last = columns_ - 1;
    if (!redraw_all_) {
      while (first <= last && cells_[row][first] == shown_[row][first]) ++first;
      while (last >= first && cells_[row][last] == shown_[row][last]) --last;
    }
    if (first > last) continue;
    int count = last - first + 1;
    windows_console_row(&cells_[row][first], count, row_cells);
    SMALL_RECT area = {static_cast<SHORT>(origin_left_ + first), static_cast<SHORT>(origin_top_ + row),
                       static_cast<SHORT>(origin_left_ + last), static_cast<SHORT>(origin_top_ + row)};
    WriteConsoleOutputW(output_, row_cells, COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &area);
    // Only the written span needs copying: the row's other cells up to columns_ were found equal.
    std::memcpy(&shown_[row][first], &cells_[row][first], sizeof(ConsoleCell) * count);
  }
  redraw_all_ = false;
  drawn_ = true;
  // Starting from the saved cursor keeps its size; only its visibility is decided here. It is
  // hidden when its place lies outside the part of the screen that fits.
  CONSOLE_CURSOR_INFO cursor = saved_cursor_;
  int row = cursor_row() - 1, column = cursor_column() - 1;
  cursor.bVisible = row < rows_ && column < columns_;
  if (cursor.bVisible)
    SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_left_ + column),
                                            static_cast<SHORT>(origin_top_ + row)});
  SetConsoleCursorInfo(output_, &cursor);
}

void WindowsConsole::ring_bell() { write_text(L"\a", 1); }

ConsoleKey WindowsConsole::next_key() {
  for (;;) {
    // Looked at before the queue, so that a break or a termination signal overtakes keys already
    // waiting.
    if (break_noted() || termination_signal()) return {};
    if (!keys_.empty()) {
      ConsoleKey key = keys_.front();
      keys_.pop_front();
      return key;
    }
    // Keys of the key source do not signal input_, so the wait ends after a round to ask the
    // source, and to look at the break and signal notes again.
    DWORD wait = WaitForSingleObject(
        input_, static_cast<DWORD>(key_source_ != nullptr ? KEY_SOURCE_ROUND_MS : IDLE_ROUND_MS));
    if (wait == WAIT_FAILED) return {ConsoleKey::HANG_UP, 0};
    if (wait == WAIT_OBJECT_0) {
      INPUT_RECORD records[RECORDS_AT_ONCE];
      DWORD got = 0;
      if (!ReadConsoleInputW(input_, records, RECORDS_AT_ONCE, &got)) {
        if (GetLastError() == ERROR_OPERATION_ABORTED) continue;  // the control handler's wake-up
        return {ConsoleKey::HANG_UP, 0};
      }
      for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
          // The new origin and size must be known before present() places the rows; the full
          // redraw is needed because shown_ no longer tells what stands in the window.
          read_window();
          redraw_all_ = true;
          present();
        } else {
          windows_console_keys(records[i], keys_);
        }
      }
      // Back to the top, which hands out the first queued key, or waits again if the records held
      // none.
      continue;
    }
    if (ConsoleKey key; key_from_source(key)) return key;
  }
}

// Keys can wait in three places: the queue here, the console's own input buffer and the key
// source. All three are emptied.
void WindowsConsole::discard_pending_keys() {
  keys_.clear();
  FlushConsoleInputBuffer(input_);
  drain_key_source();
}

bool WindowsConsole::show_standard_output_text(const char* text, size_t length) {
  DWORD mode = 0;
  // GetConsoleMode tells whether standard output is itself a console. false means that nothing was
  // shown.
  if (restored_ || !draws_ || !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return false;
  show_over_screen(text, length, rows_, columns_);
  return true;
}

void WindowsConsole::restore() {
  if (restored_) return;
  // Set first, so that present() draws nothing more over the console being given back.
  restored_ = true;
  forget_console();
  SetConsoleMode(output_, saved_output_mode_);
  SetConsoleTextAttribute(output_, saved_buffer_.wAttributes);
  if (drawn_ && rows_ > 0) {
    // The row below the picture (the buffer scrolled by one when the picture reaches its end),
    // empty, the cursor at its left: the shell's prompt follows there.
    SetConsoleCursorPosition(output_, COORD{0, static_cast<SHORT>(origin_top_ + rows_ - 1)});
    write_text(L"\r\n", 2);
    CONSOLE_SCREEN_BUFFER_INFO info;
    // The line feed may have scrolled the buffer, so the cursor's row is asked for, not computed
    // from origin_top_.
    if (GetConsoleScreenBufferInfo(output_, &info)) {
      COORD start = {0, info.dwCursorPosition.Y};
      DWORD done = 0;
      FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(info.dwSize.X), start, &done);
      FillConsoleOutputAttribute(output_, saved_buffer_.wAttributes,
                                 static_cast<DWORD>(info.dwSize.X), start, &done);
      SetConsoleCursorPosition(output_, start);
    }
  }
  std::wstring text;
  append_wide(text, exit_text(), exit_text_length());
  write_text(text.data(), text.size());
  // Size and visibility only; the position stays behind the exit text.
  SetConsoleCursorInfo(output_, &saved_cursor_);
  SetConsoleMode(input_, saved_input_mode_);
}
