#include "platform/windows/graphics_windows.h"

#include <cstdio>
#include <cstring>

#include "platform/cp866.h"
#include "platform/last_nets.h"
#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/translation.h"
#include "platform/windows/text_file_windows.h"

namespace {
constexpr wchar_t WINDOW_CLASS[] = L"natspline plot";
constexpr wchar_t WINDOW_TITLE[] = L"natspline";
// A window of fixed size: a title bar with the close button and minimising, no sizing border.
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = 0;

long long counter_nanoseconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  long long seconds = now.QuadPart / frequency.QuadPart;
  long long rest = now.QuadPart % frequency.QuadPart;
  return seconds * 1000000000LL + rest * 1000000000LL / frequency.QuadPart;
}
}  // namespace

void windows_screen_bitmap(const Rgb palette[16], WindowsScreenBitmap& bitmap) {
  std::memset(&bitmap, 0, sizeof bitmap);
  bitmap.header.biSize = sizeof(BITMAPINFOHEADER);
  bitmap.header.biWidth = GRAPHICS_WIDTH;
  bitmap.header.biHeight = -GRAPHICS_HEIGHT;  // negative: the top row first, as in memory
  bitmap.header.biPlanes = 1;
  bitmap.header.biBitCount = 8;
  bitmap.header.biCompression = BI_RGB;
  bitmap.header.biClrUsed = 16;
  for (int i = 0; i < 16; ++i)
    bitmap.colours[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
}

bool windows_paint_screen(HDC context, const uint8_t* pixels, const Rgb palette[16], int scale) {
  WindowsScreenBitmap bitmap;
  windows_screen_bitmap(palette, bitmap);
  // Whole factors only: every source pixel becomes the same block, whatever the mode; this one
  // mixes no colours.
  SetStretchBltMode(context, COLORONCOLOR);
  int lines = StretchDIBits(context, 0, 0, GRAPHICS_WIDTH * scale, GRAPHICS_HEIGHT * scale, 0, 0,
                            GRAPHICS_WIDTH, GRAPHICS_HEIGHT, pixels,
                            reinterpret_cast<const BITMAPINFO*>(&bitmap), DIB_RGB_COLORS, SRCCOPY);
  GdiFlush();
  return lines > 0;
}

int windows_window_key_down(WPARAM virtual_key, bool ctrl) {
  switch (virtual_key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT:
    case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
      return WINDOW_NO_KEY;
    case VK_CANCEL:  // what ctrl+Break gives
      return WINDOW_BREAK_KEY;
    case VK_PAUSE:
      return ctrl ? WINDOW_BREAK_KEY : 0;
    default:
      return WINDOW_KEY_CHARACTER;
  }
}

int windows_window_character(wchar_t unit) {
  if (unit == 0x7F) return KEY_BACKSPACE;
  if (unit < 0x80) return unit;
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
  return cp866_from_unicode(static_cast<char32_t>(unit));
}

WindowsGraphics::WindowsGraphics(Console& console, Messages& messages, PictureFiles pictures,
                                 const WindowSettings& settings)
    : MemoryGraphics(console, std::move(pictures)),
      messages_(messages),
      window_allowed_(settings.window_wanted && settings.plot_in != PlotIn::terminal) {
  if (!settings.trace_path.empty() && !utf16_name(settings.trace_path, trace_path_)) {
    trace_path_.clear();
    messages_.warning(tr("SPLINE_PLOT_TRACE is no UTF-8 name: no frame trace"));
  }
}

WindowsGraphics::~WindowsGraphics() { destroy_window(); }

LRESULT CALLBACK WindowsGraphics::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    // The message's LPARAM is the creation's pointer, as the window procedure's signature has it.
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);  // NOLINT(performance-no-int-to-ptr)
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* device = reinterpret_cast<WindowsGraphics*>(  // NOLINT(performance-no-int-to-ptr): as set
      GetWindowLongPtrW(window, GWLP_USERDATA));
  if (device == nullptr) return DefWindowProcW(window, message, w, l);
  if (device->window_ == nullptr) device->window_ = window;  // messages during CreateWindowExW
  return device->on_message(message, w, l);
}

// Nothing here ends the run (no exception may cross the system's frames): what a message means is
// noted, and poll_key acts on it.
LRESULT WindowsGraphics::on_message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the whole client area is painted
    case WM_CLOSE:
      close_requested_ = true;  // the close button: the wait's key; the window stays until the end
      return 0;
    case WM_DESTROY:
      if (!destroying_) lost_ = true;
      return 0;
    case WM_ENDSESSION:
      if (w != 0) lost_ = true;
      return 0;
    default:
      return DefWindowProcW(window_, message, w, l);
  }
}

bool WindowsGraphics::make_window() {
  if (tried_) return window_ != nullptr;
  tried_ = true;
  if (!window_allowed_) return false;
  // The screen's pixels are the display's: no scaling of the window by the system's DPI setting.
  SetProcessDPIAware();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.lpszClassName = WINDOW_CLASS;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  RECT work{0, 0, GRAPHICS_WIDTH, GRAPHICS_HEIGHT};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) work = RECT{0, 0, 0, 0};
  RECT frame{0, 0, GRAPHICS_WIDTH, GRAPHICS_HEIGHT};
  AdjustWindowRectEx(&frame, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE);
  long frame_width = (frame.right - frame.left) - GRAPHICS_WIDTH;
  long frame_height = (frame.bottom - frame.top) - GRAPHICS_HEIGHT;
  long work_width = work.right - work.left, work_height = work.bottom - work.top;
  scale_ = window_scale(work_width, work_height, frame_width, frame_height);
  long width = GRAPHICS_WIDTH * scale_ + frame_width;
  long height = GRAPHICS_HEIGHT * scale_ + frame_height;
  long left = work.left + (work_width - width) / 2, top = work.top + (work_height - height) / 2;
  if (left < work.left) left = work.left;
  if (top < work.top) top = work.top;
  HWND made = CreateWindowExW(WINDOW_EX_STYLE, WINDOW_CLASS, WINDOW_TITLE, WINDOW_STYLE,
                              static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                              static_cast<int>(height), nullptr, nullptr, instance, this);
  if (made == nullptr) {
    window_ = nullptr;
    scale_ = 1;
    return false;
  }
  window_ = made;
  return true;
}

bool WindowsGraphics::find_adapter() { return make_window() || picture_wanted(); }

bool WindowsGraphics::open_screen() {
  if (!make_window()) return picture_wanted();
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  console_.set_key_source(this);
  return true;
}

// Painted at the next poll: a drawing of many lines asks the window system once.
void WindowsGraphics::screen_changed() { changed_ = true; }

// The memory screen, each pixel a scale x scale block, onto the window's client area.
void WindowsGraphics::paint() {
  PAINTSTRUCT paint_info;
  HDC context = BeginPaint(window_, &paint_info);
  if (context == nullptr) return;
  Rgb palette[16];
  shown_palette(palette);
  windows_paint_screen(context, pixels(), palette, scale_);
  EndPaint(window_, &paint_info);
  if (!trace_path_.empty()) {
    HANDLE trace = CreateFileW(trace_path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (trace != INVALID_HANDLE_VALUE) {
      char line[64];
      int length = frame_trace_line(line, counter_nanoseconds());
      DWORD written = 0;
      WriteFile(trace, line, static_cast<DWORD>(length), &written, nullptr);  // a failed trace changes nothing
      CloseHandle(trace);
    }
  }
}

int WindowsGraphics::key_of(const MSG& message) {
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  int key = windows_window_key_down(message.wParam, ctrl);
  if (key != WINDOW_KEY_CHARACTER) return key;
  // The character the keyboard's layout gives the key, if any, posted by the translation now.
  TranslateMessage(&message);
  MSG character;
  if (PeekMessageW(&character, window_, WM_CHAR, WM_DEADCHAR, PM_REMOVE))
    return character.message == WM_CHAR ? windows_window_character(static_cast<wchar_t>(character.wParam))
                                        : WINDOW_NO_KEY;  // a dead key waits for the next
  // Alt with a character key (its character taken, so that it opens no menu), cursor and
  // function keys, and the like: an extended code.
  PeekMessageW(&character, window_, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE);
  return 0;
}

int WindowsGraphics::poll_key(int timeout_ms) {
  if (window_ == nullptr) return WINDOW_NO_KEY;
  if (changed_) {
    changed_ = false;
    InvalidateRect(window_, nullptr, FALSE);
  }
  ULONGLONG start = GetTickCount64();
  for (;;) {
    int key = WINDOW_NO_KEY;
    MSG message;
    while (key == WINDOW_NO_KEY && !lost_ && !close_requested_ &&
           PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        lost_ = true;  // the thread's queue told to end: the desktop is going
      } else if (message.hwnd == window_ &&
                 (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)) {
        key = key_of(message);
      } else if (message.hwnd == window_ &&
                 (message.message == WM_KEYUP || message.message == WM_SYSKEYUP)) {
        // nothing: a key counts when it goes down (and F10's release would open the menu)
      } else {
        DispatchMessageW(&message);
      }
    }
    if (lost_ || !IsWindow(window_)) {
      lost_ = true;
      end_run(EXIT_DISPLAY_LOST, display_lost_line());
    }
    if (close_requested_) {
      close_requested_ = false;
      return 0;
    }
    if (key == WINDOW_BREAK_KEY) {
      note_break();
      return WINDOW_NO_KEY;
    }
    if (key != WINDOW_NO_KEY) return key;
    ULONGLONG waited = GetTickCount64() - start;
    if (waited >= static_cast<ULONGLONG>(timeout_ms)) return WINDOW_NO_KEY;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeout_ms - waited), QS_ALLINPUT);
  }
}

void WindowsGraphics::destroy_window() {
  if (window_ == nullptr) return;
  destroying_ = true;
  if (IsWindow(window_)) DestroyWindow(window_);
  destroying_ = false;
  window_ = nullptr;
}

void WindowsGraphics::leave_screen() {
  console_.set_key_source(nullptr);
  destroy_window();
  tried_ = false;
}
