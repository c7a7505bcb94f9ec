// tr() on Windows: the catalogue built into the program for the user's UI language
// (GetUserDefaultUILanguage), as the system's own programs choose theirs.
#include <windows.h>

#include <string>

#include "platform/translation.h"

namespace {
std::string ui_language() {
  switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
    case LANG_RUSSIAN: return "ru";
    default: return "";
  }
}
}  // namespace

const char* tr(const char* english) {
  static const std::string language = ui_language();
  return language.empty() ? english : built_in_translation(language, english);
}
