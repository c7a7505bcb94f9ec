// The process's command line and environment in UTF-8, as every system's entry reads them once
// (task/settings.h). Realized for each system; nothing fails: what cannot be read is absent.
#pragma once

#include <string>
#include <vector>

// The program's arguments, its name first (Windows: the system's UTF-16 command line; POSIX: argv).
std::vector<std::string> program_arguments(int argc, char** argv);

// A variable of the environment; false when it is not set.
bool environment_value(const char* name, std::string& value);
