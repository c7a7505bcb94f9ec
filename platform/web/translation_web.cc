// tr() in the web page and the node command: the catalogue built into the program, for the
// language of the environment as POSIX tools read it (the page sets LANG from the browser's
// navigator.language, the node command passes the shell's).
#include <string>

#include "platform/environment.h"
#include "platform/translation.h"

namespace {
const char* value_of(const char* name, std::string& value) {
  return environment_value(name, value) ? value.c_str() : nullptr;
}

std::string chosen_language() {
  std::string language, all, messages, lang;
  return language_of(value_of("LANGUAGE", language), value_of("LC_ALL", all),
                     value_of("LC_MESSAGES", messages), value_of("LANG", lang));
}
}  // namespace

const char* tr(const char* english) {
  static const std::string language = chosen_language();
  return language.empty() ? english : built_in_translation(language, english);
}
