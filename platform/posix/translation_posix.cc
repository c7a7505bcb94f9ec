// tr() through the C library's gettext: the catalogue installed in the locale folder beside the
// program's (SPLINE_LOCALE_FROM_PROGRAM from the program's folder: ../share/locale, wherever the
// package or `cmake --install --prefix` put it), else the configured SPLINE_LOCALE_DIR; the
// variable SPLINE_LOCALE_DIR for tests run from the build folder. Only LC_MESSAGES is taken from the environment, LC_CTYPE is C.UTF-8: numbers keep the C
// locale's point.
#include <libintl.h>
#include <locale.h>
#include <unistd.h>

#include <string>

#include "platform/environment.h"
#include "platform/translation.h"

#ifndef SPLINE_LOCALE_DIR
#define SPLINE_LOCALE_DIR "/usr/share/locale"
#endif
#ifndef SPLINE_LOCALE_FROM_PROGRAM
#define SPLINE_LOCALE_FROM_PROGRAM "../share/locale"
#endif

namespace {
constexpr char DOMAIN[] = "natspline";

const char* value_of(const char* name, std::string& value) {
  return environment_value(name, value) ? value.c_str() : nullptr;
}

// The installed locale folder, found from where the program is.
std::string installed_folder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    std::string folder = program.substr(0, slash + 1) + SPLINE_LOCALE_FROM_PROGRAM;
    if (slash != std::string::npos && access(folder.c_str(), X_OK) == 0) return folder;
  }
  return SPLINE_LOCALE_DIR;
}

// Whether a translation can be wanted at all; if so, gettext set up to give UTF-8.
bool start() {
  std::string language, all, messages, lang;
  std::string wanted = language_of(value_of("LANGUAGE", language), value_of("LC_ALL", all),
                                   value_of("LC_MESSAGES", messages), value_of("LANG", lang));
  if (wanted.empty() || wanted == "en") return false;
  if (setlocale(LC_MESSAGES, "") == nullptr) return false;
  // The C library's own messages (strerror) come in UTF-8 too, as the rest: its character type
  // is the C locale's but for UTF-8.
  setlocale(LC_CTYPE, "C.UTF-8");
  static std::string folder;
  if (!environment_value("SPLINE_LOCALE_DIR", folder) || folder.empty()) folder = installed_folder();
  if (bindtextdomain(DOMAIN, folder.c_str()) == nullptr) return false;
  bind_textdomain_codeset(DOMAIN, "UTF-8");
  return true;
}
}  // namespace

const char* tr(const char* english) {
  static const bool started = start();
  return started ? dgettext(DOMAIN, english) : english;
}
