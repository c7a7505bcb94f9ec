/*
 * Opens a library with dlopen and stores each function's address through its table slot, stopping
 * at the first name not found.
 */
#include "platform/posix/shared_library.h"

#include <dlfcn.h>

bool open_library(const char* file, const LibraryFunction* table, size_t count, std::string& reason,
                  bool only_if_loaded) {
  dlerror();  // a reason left from an earlier call is not this one's
  // RTLD_NOW resolves the library's own symbols here, so an unresolved function fails the open and
  // not a later call.
  void* handle = dlopen(file, RTLD_NOW | (only_if_loaded ? RTLD_NOLOAD : RTLD_LOCAL));
  if (handle == nullptr) {
    const char* error = dlerror();
    reason = error != nullptr ? error : std::string(file) + ": cannot be opened";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    void* address = dlsym(handle, table[i].name);
    if (address == nullptr) {
      const char* error = dlerror();
      reason = error != nullptr ? error : std::string(file) + ": no " + table[i].name;
      return false;
    }
    *table[i].address = reinterpret_cast<void (*)()>(address);
  }
  return true;
}
