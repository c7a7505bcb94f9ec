// parse_command_line on arbitrary argument vectors: the input's bytes split at NUL bytes (at most
// 16 arguments after argv[0] = "natspline"; each argument in a heap block of its own size, so that a
// read past its end is seen), compared with a model of the command line written from
// docs/natspline.1 and --help:
//   - never a crash; the action is RUN, HELP, VERSION or USAGE_ERROR, the model's one;
//   - a USAGE_ERROR has one line, "natspline: ...\n"; the other actions have no error text;
//   - a RUN from a non-empty vector is not the dialogue, and its request (names, options, the
//     standard streams) is the model's;
//   - a second parse of the same vector gives the same result.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "task/command_line.h"

namespace {
constexpr size_t MAX_ARGUMENTS = 16;

struct Model {
  CommandLine::Action action = CommandLine::RUN;
  bool dialogue = true;
  std::string input, results, png, svg, eval;
  bool input_standard = false, results_standard = false;
  bool plot = false, key_wait = false, utf8 = false, evaluate = false, report = true;
};

Model usage_error() {
  Model m;
  m.action = CommandLine::USAGE_ERROR;
  return m;
}

// NATSPLINE [--plot] [--png FILE] [--svg FILE] [--utf8 | --cp866] [--eval FILE] [-h | --help]
// [-V | --version] INPUT [RESULTS]; options anywhere, "--png=FILE" as well, "--" ends the options,
// "-" is an operand. The report to the standard output is UTF-8 unless --cp866; to a named
// RESULTS code page 866 unless --utf8; both options together are a usage error.
Model model(const std::vector<std::string>& args) {
  Model m;
  if (args.empty()) return m;
  m.dialogue = false;
  bool help = false, version = false, options = true, utf8 = false, cp866 = false;
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options || a.empty() || a[0] != '-' || a == "-") {
      if (operands.size() == 2 || a.empty()) return usage_error();
      operands.push_back(a);
      continue;
    }
    if (a == "--") options = false;
    else if (a == "--help" || a == "-h") help = true;
    else if (a == "--version" || a == "-V") version = true;
    else if (a == "--plot") m.plot = m.key_wait = true;
    else if (a == "--utf8") utf8 = true;
    else if (a == "--cp866") cp866 = true;
    else {
      std::string* file = nullptr;
      std::string name;
      for (auto [option, target] : {std::pair{"--png", &m.png}, {"--svg", &m.svg},
                                    {"--eval", &m.eval}}) {
        if (a == option || a.starts_with(std::string(option) + "=")) {
          file = target;
          name = option;
        }
      }
      if (file == nullptr) return usage_error();
      if (a == name) {
        if (i + 1 == args.size()) return usage_error();
        *file = args[++i];
      } else {
        *file = a.substr(name.size() + 1);
      }
      if (file->empty()) return usage_error();
    }
  }
  if (help) {
    m.action = CommandLine::HELP;
    return m;
  }
  if (version) {
    m.action = CommandLine::VERSION;
    return m;
  }
  if (operands.empty()) return usage_error();
  if (utf8 && cp866) return usage_error();
  m.input_standard = operands[0] == "-";
  m.results_standard = operands.size() < 2 || operands[1] == "-";
  m.utf8 = utf8 || (m.results_standard && !cp866);
  m.input = m.input_standard ? "" : operands[0];
  m.results = m.results_standard ? "" : operands[1];
  if (!m.eval.empty()) {
    m.evaluate = true;
    if (m.eval == "-" && m.input_standard) return usage_error();
    if (operands.size() == 2 && operands[1] == "-") return usage_error();
    if (m.eval == "-") m.eval.clear();
    m.report = operands.size() == 2;
  }
  m.plot = m.plot || !m.png.empty() || !m.svg.empty();
  return m;
}

const char* action_name(int action) {
  static const char* const NAMES[] = {"RUN", "HELP", "VERSION", "USAGE_ERROR"};
  return action >= 0 && action <= 3 ? NAMES[action] : "(no action)";
}

std::string describe(const std::vector<std::string>& args) {
  std::string text = "natspline";
  for (const std::string& a : args) text += " \"" + escaped(a) + "\"";
  return text;
}

bool same(const CommandLine& a, const CommandLine& b) {
  const RunRequest &r = a.request, &s = b.request;
  return a.action == b.action && a.error == b.error && a.input_is_standard == b.input_is_standard &&
         a.results_is_standard == b.results_is_standard && r.dialogue == s.dialogue &&
         r.input_name == s.input_name && r.results_name == s.results_name &&
         r.report == s.report && r.utf8 == s.utf8 && r.plot == s.plot &&
         r.key_wait == s.key_wait && r.evaluate == s.evaluate && r.eval_name == s.eval_name &&
         r.pictures.png == s.pictures.png && r.pictures.svg == s.pictures.svg;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input_data = data;
  fuzz_input_size = size;
  std::vector<std::string> args;
  if (size > 0) {
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size && args.size() < MAX_ARGUMENTS; ++i) {
      if (i == size || bytes[i] == '\0') {
        args.emplace_back(bytes + start, i - start);
        start = i + 1;
      }
    }
  }
  // argv as main gets it: "natspline", the arguments, a null pointer; each string its own block.
  std::vector<char*> argv;
  argv.push_back(new char[10]);
  std::memcpy(argv[0], "natspline", 10);
  for (const std::string& a : args) {
    char* copy = new char[a.size() + 1];
    std::memcpy(copy, a.c_str(), a.size() + 1);
    argv.push_back(copy);
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  const CommandLine line = parse_command_line(argc, argv.data());
  const CommandLine again = parse_command_line(argc, argv.data());
  for (char* a : argv) delete[] a;

  const std::string what = describe(args) + " gave " + action_name(line.action) + " \"" +
                           escaped(line.error) + "\"";
  FUZZ_CHECK(line.action == CommandLine::RUN || line.action == CommandLine::HELP ||
                 line.action == CommandLine::VERSION || line.action == CommandLine::USAGE_ERROR,
             what);
  FUZZ_CHECK(same(line, again), what + "; a second parse differs");
  if (line.action == CommandLine::USAGE_ERROR) {
    FUZZ_CHECK(line.error.starts_with("natspline: ") && line.error.ends_with("\n") &&
                   line.error.find('\n') == line.error.size() - 1,
               what + "; not one line \"natspline: ...\\n\"");
  } else {
    FUZZ_CHECK(line.error.empty(), what + "; an error text");
  }
  if (line.action == CommandLine::RUN && !args.empty())
    FUZZ_CHECK(!line.request.dialogue, what + "; the dialogue");

  const Model m = model(args);
  FUZZ_CHECK(line.action == m.action, what + "; expected " + action_name(m.action));
  if (m.action == CommandLine::RUN) {
    const RunRequest& r = line.request;
    FUZZ_CHECK(r.dialogue == m.dialogue && r.input_name == m.input && r.results_name == m.results &&
                   line.input_is_standard == m.input_standard &&
                   line.results_is_standard == m.results_standard,
               what + "; names: input \"" + escaped(r.input_name) + "\" results \"" +
                   escaped(r.results_name) + "\", expected \"" + escaped(m.input) + "\" \"" +
                   escaped(m.results) + "\"");
    FUZZ_CHECK(r.pictures.png == m.png && r.pictures.svg == m.svg && r.eval_name == m.eval &&
                   r.plot == m.plot && r.key_wait == m.key_wait && r.utf8 == m.utf8 &&
                   r.evaluate == m.evaluate && r.report == m.report,
               what + "; options: png \"" + escaped(r.pictures.png) + "\" svg \"" +
                   escaped(r.pictures.svg) + "\" eval \"" + escaped(r.eval_name) + "\" plot " +
                   std::to_string(r.plot) + " key " + std::to_string(r.key_wait) + " utf8 " +
                   std::to_string(r.utf8) + " evaluate " + std::to_string(r.evaluate) +
                   " report " + std::to_string(r.report));
  }
  return 0;
}
