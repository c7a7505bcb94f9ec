/*
 * Checks the parser through tables of argument lists: each row is parsed, then its request fields,
 * its action or its complete error text are compared with what the row expects. The last test also
 * passes the parsed line through check_named_files, with files in memory in place of the real file
 * system. Rows are positional, so a new field in a row type has to be added to its rows in the
 * same place.
 */
#include "task/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_file_memory.h"

namespace {
// Puts a program name at index 0, since the parser starts reading at 1. No null pointer follows
// the last argument, so the parser has to stop by argc alone. The vector is taken by value and may
// be changed; the result holds its own strings.
CommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "spline");
  return parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, NoArgumentsIsTheDialogue) {
  CommandLine line = parse({});
  EXPECT_EQ(line.action, CommandLine::RUN);
  EXPECT_TRUE(line.request.dialogue);
}

TEST(CommandLine, RunsAndTheirRequests) {
  // The five flags follow the order of the declaration: "--eval points in" expects no report,
  // UTF-8, no plot, no key wait, and evaluation. With "-" as the points file and a named RESULTS,
  // the report comes back, in code page 866, and the eval name is empty.
  struct Case {
    std::vector<const char*> arguments;
    std::string input, results;
    bool report, utf8, plot, key_wait, evaluate;
    std::string png, svg, eval;
  };
  // The report is UTF-8 on the standard output, code page 866 in a named file, unless asked.
  const Case cases[] = {
      {{"nodes.dat"}, "nodes.dat", "", true, true, false, false, false, "", "", ""},
      {{"-", "-"}, "", "", true, true, false, false, false, "", "", ""},
      {{"--cp866", "in"}, "in", "", true, false, false, false, false, "", "", ""},
      {{"--cp866", "in", "out"}, "in", "out", true, false, false, false, false, "", "", ""},
      {{"--utf8", "a b", "out"}, "a b", "out", true, true, false, false, false, "", "", ""},
      {{"--plot", "in", "out"}, "in", "out", true, false, true, true, false, "", "", ""},
      {{"--png", "p.png", "in"}, "in", "", true, true, true, false, false, "p.png", "", ""},
      {{"--svg=p.svg", "--png=q.png", "in"}, "in", "", true, true, true, false, false, "q.png", "p.svg", ""},
      {{"--eval", "points", "in"}, "in", "", false, true, false, false, true, "", "", "points"},
      {{"--eval", "-", "in", "out"}, "in", "out", true, false, false, false, true, "", "", ""},
      {{"--", "--plot"}, "--plot", "", true, true, false, false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.arguments);
    // A label for failures, not a unique one: two rows start with --cp866 and two with --eval.
    std::string what = c.arguments[0];
    // Stops the whole test here, because after a usage error the request holds defaults and the
    // field checks would add noise.
    ASSERT_EQ(line.action, CommandLine::RUN) << what << ": " << line.error;
    const RunRequest& r = line.request;
    EXPECT_FALSE(r.dialogue) << what;
    EXPECT_EQ(r.input_name, c.input) << what;
    EXPECT_EQ(r.results_name, c.results) << what;
    EXPECT_EQ(r.report, c.report) << what;
    EXPECT_EQ(r.utf8, c.utf8) << what;
    EXPECT_EQ(r.plot, c.plot) << what;
    // Tells --plot from the picture options: the --png and --svg rows expect a plot without a key
    // wait.
    EXPECT_EQ(r.key_wait, c.key_wait) << what;
    EXPECT_EQ(r.evaluate, c.evaluate) << what;
    EXPECT_EQ(r.pictures.png, c.png) << what;
    EXPECT_EQ(r.pictures.svg, c.svg) << what;
    EXPECT_EQ(r.eval_name, c.eval) << what;
  }
}

TEST(CommandLine, WhereThePlotShows) {
  // The last row has no --plot: the place is accepted and stored on its own.
  const struct {
    std::vector<const char*> arguments;
    const char* plot_in;
  } cases[] = {
      {{"--plot", "in"}, ""},
      {{"--plot", "--plot-in=terminal", "in"}, "terminal"},
      {{"--plot-in", "window", "--plot", "in"}, "window"},
      {{"--plot-in=auto", "in", "out"}, "auto"},
  };
  for (const auto& c : cases) {
    CommandLine line = parse(c.arguments);
    ASSERT_EQ(line.action, CommandLine::RUN) << line.error;
    EXPECT_EQ(line.plot_in, c.plot_in) << c.arguments[1];
    // In the "--plot-in window" row this shows that the value was consumed with its option; left
    // over, it would have become the input name.
    EXPECT_EQ(line.request.input_name, "in");
  }
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
  EXPECT_EQ(parse({"--help"}).action, CommandLine::HELP);
  // Help and version are accepted with or without an operand, and on either side of it.
  EXPECT_EQ(parse({"-h", "in"}).action, CommandLine::HELP);
  EXPECT_EQ(parse({"in", "--version"}).action, CommandLine::VERSION);
  EXPECT_EQ(parse({"-V"}).action, CommandLine::VERSION);
  // Spelled out in full, so a change of SPLINE_VERSION has to be repeated here.
  EXPECT_EQ(version_line(), "natspline 1.1.0\n");
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // starts-with test.
  EXPECT_EQ(usage_text().rfind("usage: natspline ", 0), 0u);
  // Each text is the exact problem part of the message. Several rows put the fault after valid
  // arguments, such as --bogus behind two pictures and two operands, to show that the walk goes on
  // to the end. A --plot-in without a value is reported as the empty value ''.
  const struct {
    std::vector<const char*> arguments;
    const char* says;
  } errors[] = {
      {{"--colour", "in"}, "unknown option '--colour'"},
      {{"-v", "in"}, "unknown option '-v'"},
      {{"--utf8", "--cp866", "in"}, "--utf8 and --cp866 ask for two encodings of one report"},
      {{"-x", "in"}, "unknown option '-x'"},
      {{"--pngx", "p.png", "in"}, "unknown option '--pngx'"},
      {{"--png", "p.png", "--svg", "p.svg", "in", "r", "--bogus"}, "unknown option '--bogus'"},
      {{"--utf8"}, "the input data file is missing"},
      {{"--png", "p.png", "--"}, "the input data file is missing"},
      {{"a", "b", "c"}, "one operand too many: 'c'"},
      {{"in", "--png"}, "option '--png' needs a file name"},
      {{"in", "r", "--svg"}, "option '--svg' needs a file name"},
      {{"in", "r", "--eval"}, "option '--eval' needs a file name"},
      {{"--png=", "in"}, "option '--png' needs a file name"},
      {{"--svg=", "in"}, "option '--svg' needs a file name"},
      {{"--eval=", "in"}, "option '--eval' needs a file name"},
      {{""}, "an empty file name"},
      {{"--png", "p.png", "in", ""}, "an empty file name"},
      {{"--eval", "-", "-"}, "'--eval -' and INPUT '-' cannot both read the standard input"},
      {{"--eval", "p", "in", "-"},
       "with --eval the standard output carries the points: RESULTS cannot be '-'"},
      {{"--plot-in=tty", "in"}, "option '--plot-in' takes auto, window or terminal, not 'tty'"},
      {{"--plot-in=", "in"}, "option '--plot-in' takes auto, window or terminal, not ''"},
      {{"in", "--plot-in"}, "option '--plot-in' takes auto, window or terminal, not ''"},
      {{"--plot-input", "in"}, "unknown option '--plot-input'"},
  };
  // One line: the problem, then the usage line that --help starts with.
  const std::string usage = usage_text().substr(0, usage_text().find('\n'));
  for (const auto& e : errors) {
    CommandLine line = parse(e.arguments);
    EXPECT_EQ(line.action, CommandLine::USAGE_ERROR) << e.says;
    // Compares the whole string, so a second line or a missing line end fails too.
    EXPECT_EQ(line.error, "natspline: " + std::string(e.says) + "; " + usage + " (natspline --help says more)\n");
  }
}

// Two pictures of one file would leave only the second: a usage error before anything is opened.
// (The file system's idea of one file is SystemTextFiles::same_file; files in memory compare
// names.)
TEST(CommandLine, TwoPicturesOfOneFileAreAUsageError) {
  // Shared by the rows and left without files: the names are compared without either picture
  // existing.
  MemoryTextFiles files;
  // In the second row the options come in reverse order, yet the message expected below still
  // names --png first. The --help row asks for one file twice and stays HELP, because lines that
  // are not a RUN are left alone.
  const struct {
    std::vector<const char*> arguments;
    CommandLine::Action action;
  } cases[] = {
      {{"--png", "p", "--svg", "p", "in", "out"}, CommandLine::USAGE_ERROR},
      {{"--svg=p", "in", "--png=p"}, CommandLine::USAGE_ERROR},
      {{"--png", "p", "--svg", "q", "in"}, CommandLine::RUN},
      {{"--png", "p", "p"}, CommandLine::RUN},  // the input is checked by the run, later
      {{"--png", "p", "--svg", "p", "--help"}, CommandLine::HELP},
  };
  for (const auto& c : cases) {
    CommandLine line = parse(c.arguments);
    // Called for each row whatever was parsed, as the function itself decides which lines concern
    // it.
    check_named_files(line, files);
    EXPECT_EQ(line.action, c.action) << c.arguments[1];
    if (c.action != CommandLine::USAGE_ERROR) continue;
    // The synopsis is written out here, not taken from usage_text as in the test above, so a new
    // option has to be added to this text as well.
    EXPECT_EQ(line.error, "natspline: the pictures of --png 'p' and --svg 'p' are one file; usage: "
                          "natspline [--plot] [--plot-in=WHERE] [--png FILE] [--svg FILE] [--utf8 | --cp866] [--eval FILE] "
                          "INPUT [RESULTS] (natspline --help says more)\n");
  }
  // The dialogue is a RUN without picture names; the check must leave both its action and its
  // dialogue flag as they were.
  CommandLine dialogue = parse({});
  check_named_files(dialogue, files);
  EXPECT_EQ(dialogue.action, CommandLine::RUN);
  EXPECT_TRUE(dialogue.request.dialogue);
}
}  // namespace
