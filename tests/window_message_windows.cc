// Test tool (Windows): posts a message to the plot's window, as the system or another program
// would: "destroy" posts WM_DESTROY (the window lost under the run), "quit" WM_QUIT to its
// thread (the desktop going away). Exit code 0 when posted, 2 when no such window or a bad call.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND window = nullptr;
  for (int i = 0; i < 100 && window == nullptr; ++i) {
    window = FindWindowW(L"natspline plot", L"natspline");
    if (window == nullptr) Sleep(50);
  }
  if (window == nullptr) return 2;
  if (std::strcmp(argv[1], "destroy") == 0) return PostMessageW(window, WM_DESTROY, 0, 0) ? 0 : 2;
  if (std::strcmp(argv[1], "quit") == 0) {
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return PostThreadMessageW(thread, WM_QUIT, 0, 0) ? 0 : 2;
  }
  return 2;
}
