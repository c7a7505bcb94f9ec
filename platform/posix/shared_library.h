// Shared libraries opened at run time: one library by file name with a table of its functions
// resolved by name, for SDL2, libpng and the X library. A library that cannot be opened, or lacks
// a function, gives false with the loader's own reason kept; nothing raises.
#pragma once

#include <cstddef>
#include <string>

// One function of a table: its name in the library and where its address goes.
struct LibraryFunction {
  const char* name;
  void (**address)();
};

// A function pointer's slot for a table entry (every function pointer converts to another and back).
template <typename Function>
void (**function_slot(Function*& slot))() {
  return reinterpret_cast<void (**)()>(&slot);
}

// Opens file (kept open for the process's life: the functions stay valid) and fills in every
// function of the table. With only_if_loaded, a library the process has not loaded yet is not
// loaded now. False, with the loader's reason (the file, what is missing) in reason, when the
// library cannot be opened or one function is not there; the table is then not to be used.
bool open_library(const char* file, const LibraryFunction* table, size_t count, std::string& reason,
                  bool only_if_loaded = false);
