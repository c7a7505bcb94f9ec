// The last nets on Windows, each with a child on the console its parent shares with it. The
// crash net: the child (this test program again, with its crashing case) opens the console as
// the dialogue does, changes its output mode, colours and cursor, and dies of an access
// violation; with the net the console is as before and the code is the exception's, without it
// (the control case) the console stays as the child left it. Ctrl-C at a prompt: natspline.exe
// gets the key at its first prompt and ends with 255, the console given back. (CTRL_BREAK_EVENT
// cannot be sent under wine 8: GenerateConsoleCtrlEvent fails there with ERROR_INVALID_HANDLE.)
#include "platform/last_nets.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows/console_windows.h"
#include "platform/windows/last_nets_console.h"

namespace {
constexpr const char* CHILD_VARIABLE = "SPLINE_CRASH_CHILD";  // "net" or "bare"
constexpr const wchar_t* CHILD_TEST =
    L" --gtest_filter=WindowsCrashNetChild.DISABLED_CrashesAtARawConsole"
    L" --gtest_also_run_disabled_tests --gtest_catch_exceptions=0";
constexpr WORD CHILD_ATTRIBUTES = 0x1E;  // yellow on blue
constexpr DWORD CHILD_OUTPUT_MODE = ENABLE_PROCESSED_OUTPUT;  // no wrap at the row's end
constexpr DWORD CHILD_WAIT_MS = 30000;

struct ConsoleState {
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  WORD attributes = 0;
  BOOL cursor_visible = FALSE;
  DWORD cursor_size = 0;

  bool operator==(const ConsoleState&) const = default;
};

std::string describe(const ConsoleState& s) {
  return "input mode " + std::to_string(s.input_mode) + ", output mode " +
         std::to_string(s.output_mode) + ", attributes " + std::to_string(s.attributes) +
         ", cursor " + (s.cursor_visible ? "shown" : "hidden") + " size " +
         std::to_string(s.cursor_size);
}

HANDLE open_console(const wchar_t* name, bool inheritable) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, inheritable};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &security, OPEN_EXISTING, 0, nullptr);
}

bool read_state(HANDLE input, HANDLE output, ConsoleState& state) {
  CONSOLE_SCREEN_BUFFER_INFO buffer;
  CONSOLE_CURSOR_INFO cursor;
  if (!GetConsoleMode(input, &state.input_mode) || !GetConsoleMode(output, &state.output_mode) ||
      !GetConsoleScreenBufferInfo(output, &buffer) || !GetConsoleCursorInfo(output, &cursor))
    return false;
  state.attributes = buffer.wAttributes;
  state.cursor_visible = cursor.bVisible;
  state.cursor_size = cursor.dwSize;
  return true;
}

void write_state(HANDLE input, HANDLE output, const ConsoleState& state) {
  SetConsoleMode(input, state.input_mode);
  SetConsoleMode(output, state.output_mode);
  SetConsoleTextAttribute(output, state.attributes);
  CONSOLE_CURSOR_INFO cursor{state.cursor_size, state.cursor_visible};
  SetConsoleCursorInfo(output, &cursor);
}

// This test program's path.
std::wstring own_path() {
  wchar_t program[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  return length == 0 || length == MAX_PATH ? std::wstring() : std::wstring(program, length);
}

// The test's console, shared with its children; one of its own when it has none. Wine gives a
// console that works only to a program on a terminal (its made console has no modes without a
// display): CTest runs these cases so (windows_console_ends), and leaves them out of the others.
bool open_test_console(HANDLE& input, HANDLE& output) {
  input = open_console(L"CONIN$", true);
  if (input == INVALID_HANDLE_VALUE) {
    FreeConsole();
    if (!AllocConsole()) return false;
    input = open_console(L"CONIN$", true);
  }
  output = open_console(L"CONOUT$", true);
  ConsoleState state;
  return input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
         read_state(input, output, state);
}

// The modes a user's console has before the run, whatever the test's had.
const ConsoleState USERS_CONSOLE{ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT,
                                 ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT, 0x07, TRUE,
                                 25};

// The child's exit code, or a negative number when it could not be run or did not end.
long long run_child(const char* kind, HANDLE input, HANDLE output) {
  std::wstring program = own_path();
  if (program.empty()) return -1;
  std::wstring command = L"\"" + program + L"\"" + CHILD_TEST;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  SetEnvironmentVariableA(CHILD_VARIABLE, kind);
  // No report box or debugger for the crash: the system's plain end of the process.
  UINT error_mode = SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
  BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process);
  SetErrorMode(error_mode);
  SetEnvironmentVariableA(CHILD_VARIABLE, nullptr);
  if (!started) return -2;
  DWORD code = 0;
  bool ended = WaitForSingleObject(process.hProcess, CHILD_WAIT_MS) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.hProcess, &code);
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended ? static_cast<long long>(code) : -3;
}

TEST(WindowsCrashNet, AccessViolationAtARawConsole) {
  HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(open_test_console(input, output)) << "no console with modes: run on a terminal";
  ConsoleState users;
  ASSERT_TRUE(read_state(input, output, users));
  const ConsoleState& before = USERS_CONSOLE;
  struct Case {
    const char* kind;
    bool given_back;
  };
  const Case cases[] = {{"net", true}, {"bare", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    write_state(input, output, before);
    ConsoleState set;
    ASSERT_TRUE(read_state(input, output, set));
    ASSERT_EQ(set, before) << describe(set);
    EXPECT_EQ(run_child(c.kind, input, output), static_cast<long long>(EXCEPTION_ACCESS_VIOLATION));
    ConsoleState after;
    ASSERT_TRUE(read_state(input, output, after));
    if (c.given_back) {
      EXPECT_EQ(after, before) << describe(after);
    } else {  // what the child left: raw input, its output mode, colours and hidden cursor
      EXPECT_EQ(after.input_mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u)
          << describe(after);
      EXPECT_EQ(after.output_mode, CHILD_OUTPUT_MODE) << describe(after);
      EXPECT_EQ(after.attributes, CHILD_ATTRIBUTES) << describe(after);
      EXPECT_FALSE(after.cursor_visible) << describe(after);
    }
  }
  write_state(input, output, users);
  CloseHandle(input);
  CloseHandle(output);
}

// The text of the console's screen at a column and row of the window (1-based), as long as wanted.
bool screen_shows(HANDLE output, int column, int row, const std::wstring& wanted) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  std::wstring text(wanted.size(), L' ');
  DWORD read = 0;
  COORD at{static_cast<SHORT>(info.srWindow.Left + column - 1),
           static_cast<SHORT>(info.srWindow.Top + row - 1)};
  return ReadConsoleOutputCharacterW(output, text.data(), static_cast<DWORD>(text.size()), at,
                                     &read) &&
         read == text.size() && text == wanted;
}

template <typename Condition>
bool wait_until(Condition condition, DWORD timeout_ms = 20000) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

// A key typed on the console: its down and up records.
void type_key(HANDLE input, WORD virtual_key, wchar_t character, DWORD state = 0) {
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    key.bKeyDown = i == 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtual_key;
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = state;
  }
  DWORD written = 0;
  WriteConsoleInputW(input, records, 2, &written);
}

TEST(WindowsConsoleEnd, CtrlCAtThePromptEndsWith255AndGivesTheConsoleBack) {
  HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(open_test_console(input, output)) << "no console with modes: run on a terminal";
  ConsoleState users;
  ASSERT_TRUE(read_state(input, output, users));
  write_state(input, output, USERS_CONSOLE);
  FlushConsoleInputBuffer(input);
  std::wstring program = own_path();
  program.erase(program.find_last_of(L"\\/") + 1);  // the folder, its separator kept
  program += L"natspline.exe";
  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &process))
      << GetLastError();
  bool title = wait_until([&] { return screen_shows(output, 36, 17, L"Внимание!"); });
  ConsoleState during;
  bool raw = read_state(input, output, during) &&
             (during.input_mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT)) == 0;
  type_key(input, VK_RETURN, L'\r');
  bool prompt = title && wait_until([&] { return screen_shows(output, 5, 5, L"Введите"); });
  if (prompt) type_key(input, 'C', L'\x03', LEFT_CTRL_PRESSED);  // a key: processing is off
  DWORD code = 0;
  bool ended = WaitForSingleObject(process.hProcess, CHILD_WAIT_MS) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.hProcess, &code);
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_TRUE(title) << "the title screen";
  EXPECT_TRUE(raw) << "the console raw during the run: " << describe(during);
  EXPECT_TRUE(prompt) << "the first prompt after Enter";
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 255u);
  ConsoleState after;
  ASSERT_TRUE(read_state(input, output, after));
  EXPECT_EQ(after, USERS_CONSOLE) << describe(after);
  write_state(input, output, users);
  CloseHandle(input);
  CloseHandle(output);
}

// The child's part, run only by the crash net's case: the console opened as the dialogue opens it,
// then changed as a run might leave it, then the crash.
TEST(WindowsCrashNetChild, DISABLED_CrashesAtARawConsole) {
  char kind[8] = {};
  if (GetEnvironmentVariableA(CHILD_VARIABLE, kind, sizeof kind) == 0) GTEST_SKIP();
  if (std::string(kind) == "net") install_last_nets();
  std::unique_ptr<WindowsConsole> console = WindowsConsole::open();
  ASSERT_NE(console, nullptr);
  ASSERT_TRUE(console_kept());
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  SetConsoleMode(output, CHILD_OUTPUT_MODE);
  SetConsoleTextAttribute(output, CHILD_ATTRIBUTES);
  CONSOLE_CURSOR_INFO hidden{25, FALSE};
  SetConsoleCursorInfo(output, &hidden);
  volatile int* volatile nowhere = nullptr;
  // cppcheck-suppress nullPointer ; the access violation this child is for
  *nowhere = 1;
}
}  // namespace
