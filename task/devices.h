// The devices of the system the program runs on, chosen for the run the command line asks for and
// handed to run_program: realized once for each system (devices_posix.cc, devices_windows.cc).
// What the run ends with is returned as the process's exit code.
#pragma once

#include "platform/messages.h"
#include "platform/system_text_files.h"
#include "task/command_line.h"
#include "task/settings.h"

int run_with_system_devices(CommandLine& line, const Settings& settings, SystemTextFiles& files,
                            Messages& messages);
