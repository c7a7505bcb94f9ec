/*
 * Fetches the program's arguments and environment variables from Windows as UTF-16 and hands them
 * on as UTF-8.
 */
#include "platform/environment.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>

#include "platform/windows/text_file_windows.h"

// The arguments as the system has them (UTF-16), in UTF-8: the program's names are UTF-8 inside.
std::vector<std::string> program_arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8_text(wide[i], std::wcslen(wide[i])));
  // One call frees the array and its strings, which share a block; the UTF-8 copies are made by
  // then.
  LocalFree(wide);
  return arguments;
}

bool environment_value(const char* name, std::string& value) {
  std::wstring wide_name;
  if (!utf16_name(name, wide_name)) return false;
  const wchar_t* wide = _wgetenv(wide_name.c_str());
  // An unset variable leaves value untouched.
  if (wide == nullptr) return false;
  value = utf8_text(wide, std::wcslen(wide));
  return true;
}
