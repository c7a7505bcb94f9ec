/*
 * Hands out program arguments and environment variables as copied strings.
 */
#include "platform/environment.h"

#include <cstdlib>

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool environment_value(const char* name, std::string& value) {
  const char* found = std::getenv(name);
  // Unset leaves value untouched; set but empty still gives true.
  if (found == nullptr) return false;
  value = found;
  return true;
}
