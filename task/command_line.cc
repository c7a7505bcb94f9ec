/*
 * Turns the program's arguments into a CommandLine that holds either an action with its run
 * request or an error text. parse_command_line first gathers options and operands in one loop and
 * settles how they combine only afterwards, so options may stand before or after the operands. Any
 * problem returns through usage_error, which starts a new CommandLine and so drops what was
 * gathered. check_named_files is a later step on the parsed line, since it has to ask TextFiles
 * about the picture names, and it can still turn a run into a usage error.
 */
#include "task/command_line.h"

#include <cstring>

#include "platform/limits.h"
#include "platform/messages.h"
#include "platform/translation.h"

namespace {
const std::string NAME = PROGRAM_NAME;
std::string usage() {
  return filled(tr("usage: %s [--plot] [--plot-in=WHERE] [--png FILE] [--svg FILE] [--utf8 | --cp866] "
                   "[--eval FILE] INPUT [RESULTS]"),
                {NAME});
}

// An argument as a message shows it: marked for the message sink, which escapes its control
// characters, so that the message stays one line.
std::string shown(const char* argument) { return from_outside(argument); }

// The usage line is made in the message sink, as every message is.
[[gnu::cold]] CommandLine usage_error(const std::string& problem) {
  CommandLine line;
  line.action = CommandLine::USAGE_ERROR;
  Messages said;
  said.add(filled(tr("%s; %s (%s --help says more)"), {problem, usage(), NAME}));
  line.error = said.text();
  return line;
}

// An option that takes a file: "--png FILE" or "--png=FILE". False when it is not this option.
bool option_with_file(const char* argument, const char* name, int& i, int argc,
                      const char* const* argv, std::string& value, std::string& problem) {
  // A true result means only that the option was recognised; the caller must then look at problem.
  // "--png=a.png" has '=' at index 5 and gives "a.png", while "--pngx" gives false and goes on to
  // the next test.
  size_t length = std::strlen(name);
  if (std::strncmp(argument, name, length) != 0) return false;
  if (argument[length] == '=') {
    value = argument + length + 1;
  } else if (argument[length] == '\0') {
    if (i + 1 >= argc) {
      problem = filled(tr("option '%s' needs a file name"), {name});
      return true;
    }
    // Moving i makes the caller's loop pass over the value. It is taken whatever it starts with,
    // which lets "--eval -" work, but also makes "--png --svg" name a file "--svg".
    value = argv[++i];
  } else {
    return false;  // another option that starts the same way
  }
  // Catches "--png=" and an empty argument after the option.
  if (value.empty()) problem = filled(tr("option '%s' needs a file name"), {name});
  return true;
}
}  // namespace

bool plot_in_value(const std::string& value) {
  return value == "auto" || value == "window" || value == "terminal";
}

// The text is translated in sections, and only those that hold the program's name go through
// filled.
std::string usage_text() {
  return usage() + "\n" +
         filled(tr("       %s             (the dialogue: a title screen and two prompts)\n"), {NAME}) +
         "\n" +
         tr("Interpolates the nodes of INPUT by a natural cubic spline and writes the report (the\n"
            "nodes, the coefficients of every interval, value and derivative at every midpoint) to\n"
            "RESULTS. INPUT '-' is the standard input; RESULTS absent or '-' is the standard output.\n"
            "A named RESULTS file gets code page 866 with CR LF; the standard output UTF-8 with LF.\n") +
         "\n" +
         tr("  --plot        draw the plot in a window and wait for a key\n"
            "  --plot-in=WHERE  where the plot shows: auto (a window, else the terminal as a\n"
            "                picture when it shows them), window, terminal; SPLINE_PLOT_IN the default\n"
            "  --png FILE    write the plot as a PNG picture (640x480)\n"
            "  --svg FILE    write the plot as an SVG picture (640x480)\n"
            "  --utf8        write the report in UTF-8 with LF line ends (also to a named RESULTS)\n"
            "  --cp866       write the report in code page 866 with CR LF (also to standard output)\n"
            "  --eval FILE   for each abscissa of FILE ('-': standard input), one per line, write\n"
            "                'x S(x) S'(x)' to standard output; the report only to a named RESULTS\n"
            "  -h, --help    show this text\n"
            "  -V, --version show the version\n") +
         "\n" + filled(tr("Exit status: 0 after a normal run; see %s(1) for the others.\n"), {NAME});
}

std::string version_line() { return NAME + " " + SPLINE_VERSION + "\n"; }

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  if (argc <= 1) return line;  // the dialogue
  RunRequest& request = line.request;
  request.dialogue = false;
  bool help = false;
  bool version = false;
  bool utf8 = false;
  bool cp866 = false;
  bool options_ended = false;
  std::string operands[3];
  int operand_count = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    std::string problem;
    // A lone "-" counts as an operand, and after "--" so does everything: "-- -x" names the file
    // "-x". An empty argument also lands here, to be refused below.
    if (options_ended || argument[0] != '-' || std::strcmp(argument, "-") == 0) {
      if (operand_count == 2) return usage_error(filled(tr("one operand too many: '%s'"), {shown(argument)}));
      if (argument[0] == '\0') return usage_error(tr("an empty file name"));
      operands[operand_count++] = argument;
    } else if (std::strcmp(argument, "--") == 0) {
      options_ended = true;
    } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      help = true;
    } else if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0) {
      version = true;
    } else if (std::strcmp(argument, "--plot") == 0) {
      request.plot = true;
      request.key_wait = true;
    } else if (std::strncmp(argument, "--plot-in", 9) == 0 &&
               (argument[9] == '=' || argument[9] == '\0')) {
      // "--plot-in" has nine characters, so index 9 holds '=' or the end of the argument; anything
      // else there falls through to the unknown option.
      std::string value;
      if (argument[9] == '=') {
        value = argument + 10;
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      // When the option comes last without a value, value is still empty and is refused here like
      // any other wrong word.
      if (!plot_in_value(value))
        return usage_error(filled(tr("option '--plot-in' takes auto, window or terminal, not '%s'"),
                                  {shown(value.c_str())}));
      line.plot_in = value;
    } else if (std::strcmp(argument, "--utf8") == 0) {
      utf8 = true;
    } else if (std::strcmp(argument, "--cp866") == 0) {
      cp866 = true;
    } else if (option_with_file(argument, "--png", i, argc, argv, request.pictures.png, problem) ||
               option_with_file(argument, "--svg", i, argc, argv, request.pictures.svg, problem) ||
               option_with_file(argument, "--eval", i, argc, argv, request.eval_name, problem)) {
      // The chain of tests stops at the first option that matches, so problem can only come from
      // that one.
      if (!problem.empty()) return usage_error(problem);
    } else {
      return usage_error(filled(tr("unknown option '%s'"), {shown(argument)}));
    }
  }
  // Looked at after the loop: help needs no INPUT and wins over --version, but a bad option
  // anywhere on the line is still an error.
  if (help) {
    line.action = CommandLine::HELP;
    return line;
  }
  if (version) {
    line.action = CommandLine::VERSION;
    return line;
  }
  if (operand_count == 0) return usage_error(tr("the input data file is missing"));
  if (utf8 && cp866) return usage_error(tr("--utf8 and --cp866 ask for two encodings of one report"));
  // From here on "-" becomes a flag and an empty name. This looks only at the text, so "-" after
  // "--" still means the standard stream.
  line.input_is_standard = operands[0] == "-";
  line.results_is_standard = operand_count < 2 || operands[1] == "-";
  request.input_name = line.input_is_standard ? "" : operands[0];
  request.results_name = line.results_is_standard ? "" : operands[1];
  // The standard output is read by people and text tools: UTF-8 there, unless asked otherwise; a
  // named results file keeps the report's own bytes.
  request.utf8 = utf8 || (line.results_is_standard && !cp866);
  if (!request.eval_name.empty()) {
    // Has to be a flag of its own, because eval_name is cleared below when the points come from
    // standard input.
    request.evaluate = true;
    bool points_standard = request.eval_name == "-";
    if (points_standard && line.input_is_standard)
      return usage_error(tr("'--eval -' and INPUT '-' cannot both read the standard input"));
    if (operand_count == 2 && operands[1] == "-")
      return usage_error(
          tr("with --eval the standard output carries the points: RESULTS cannot be '-'"));
    if (points_standard) request.eval_name.clear();
    // For "--eval p.txt in.txt" this is false although results_is_standard is true, which keeps
    // standard output for the points.
    request.report = operand_count == 2;  // the report only to a named file
  }
  // A picture file needs the plot too, but key_wait is left alone, so only --plot asks for a key.
  request.plot = request.plot || request.pictures.any();
  return line;
}

void check_named_files(CommandLine& line, TextFiles& files) {
  const PictureFiles& pictures = line.request.pictures;
  // An earlier usage error, help or version is left as it is, and with fewer than two pictures
  // there is nothing to compare.
  if (line.action != CommandLine::RUN || pictures.png.empty() || pictures.svg.empty()) return;
  if (!files.same_file(pictures.png, pictures.svg)) return;
  // pictures refers into line itself. The message is complete before the assignment replaces line,
  // so both names are still the old ones when they are read; do not use pictures for them after
  // this.
  line = usage_error(filled(tr("the pictures of --png '%s' and --svg '%s' are one file"),
                            {shown(pictures.png.c_str()), shown(pictures.svg.c_str())}));
}
