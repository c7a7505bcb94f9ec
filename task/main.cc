// Program entry: the command line and the settings read once, the last nets installed, then the
// run on the devices of the system the program runs on (task/devices.h); what the run ends with is
// the exit code.
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/last_nets.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "platform/system_text_files.h"
#include "task/command_line.h"
#include "task/devices.h"
#include "task/settings.h"

namespace {
constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;
}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_streams();
  SystemTextFiles files;
  std::vector<std::string> arguments = program_arguments(argc, argv);
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  CommandLine line = parse_command_line(static_cast<int>(pointers.size()), pointers.data());
  check_named_files(line, files);
  if (line.action == CommandLine::HELP || line.action == CommandLine::VERSION) {
    std::string text = line.action == CommandLine::HELP ? usage_text() : version_line();
    return write_standard(STANDARD_OUTPUT, text.data(), text.size()) == 0 ? EXIT_NORMAL
                                                                          : RUNTIME_DISK_WRITE;
  }
  if (line.action == CommandLine::USAGE_ERROR) {
    write_standard(STANDARD_ERROR, line.error.data(), line.error.size());
    return EXIT_USAGE;
  }
  Messages messages;
  Settings settings = read_settings(line, messages);
  line.request.pictures = settings.pictures;
  install_last_nets();
  return run_with_system_devices(line, settings, files, messages);
}
