// The catalogues built into the program where the system has no gettext of its own (Windows, the
// web page): the very natspline.mo files the build makes from po/, as bytes.
#include <cstddef>
#include <string>

#include "platform/translation.h"

namespace {
#include "catalogues.inc"  // generated: CATALOGUES[] = {{"ru", bytes, size}, ...}
}  // namespace

const char* built_in_translation(const std::string& language, const char* english) {
  for (const Catalogue& catalogue : CATALOGUES) {
    if (language != catalogue.language) continue;
    const char* found = mo_translation(catalogue.mo, catalogue.size, english);
    return found != nullptr ? found : english;
  }
  return english;
}
