// The whole program over in-memory devices: each way a run ends, with the exit code, what reached
// the results file, standard output and standard error, and the order of the steps at the end.
#include "task/program.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console_memory.h"
#include "platform/graphics_memory.h"
#include "platform/last_nets.h"
#include "platform/run_end.h"
#include "platform/text_file_memory.h"
#include "tests/test_support.h"

namespace {
using Log = std::vector<std::string>;

// Writes its steps into a log shared with the graphics and file doubles, so that one list shows
// the order of steps across the devices.
class LoggingConsole : public MemoryConsole {
 public:
  explicit LoggingConsole(Log& log) : log_(log) {}
  // The entry is made only when the base class says it showed the text. When it returns false,
  // run_program's end writes the line to stream 1 instead, and the log gets "standard output" from
  // LoggingFiles.
  bool show_standard_output_text(const char* text, size_t length) override {
    bool shown = MemoryConsole::show_standard_output_text(text, length);
    if (shown) log_.push_back("line on the screen");
    return shown;
  }
  // Counted as well as logged, since both the orderly end and the failing one call it and a run
  // must take just one of those paths.
  void restore() override {
    log_.push_back("terminal given back");
    ++restores;
  }
  int restores = 0;

 private:
  Log& log_;
};

// The memory device; `fault` makes switching to graphics throw an exception nobody expects,
// `close_fault` makes leaving graphics fail as a picture that cannot be written does.
class LoggingGraphics : public MemoryGraphics {
 public:
  LoggingGraphics(Console& console, Log& log, bool fault = false, bool close_fault = false)
      : MemoryGraphics(console), log_(log), fault_(fault), close_fault_(close_fault) {}
  // Without graphics mode nothing is logged, so a run that fails while loading has no "graphics
  // left" entry. The fault is raised last, after the entry and the base class's close, so the
  // device has already been left when the failure reaches run_program.
  void close() override {
    if (!initialised()) return;
    log_.push_back("graphics left");
    MemoryGraphics::close();
    if (close_fault_) end_run(EXIT_PICTURE_REFUSED, "cannot write the picture 'x.png': No space");
  }

 protected:
  // A std::runtime_error is not a RunEnd, so run_program takes it for an unexpected failure and
  // puts its text into the message.
  bool open_screen() override {
    if (fault_) throw std::runtime_error("the screen could not be made");
    return true;
  }

 private:
  Log& log_;
  bool fault_;
  bool close_fault_;
};

class LoggingFiles : public MemoryTextFiles {
 public:
  explicit LoggingFiles(Log& log) : log_(log) {}
  // Stream 2 is standard error; the other number run_program passes is 1. A run with nothing to
  // say makes no entry, because empty messages are not written.
  void write_message(int stream, const char* text, size_t length) override {
    log_.push_back(stream == 2 ? "standard error" : "standard output");
    MemoryTextFiles::write_message(stream, text, length);
  }

 private:
  Log& log_;
};

// The expected report is compared byte for byte, line ends and encoding included.
std::string fixture(const char* name) {
  return read_bytes(std::string(SPLINE_SOURCE_DIR) + "/tests/fixtures/" + name);
}

const std::string ARC = "0 0\r\n1 1\r\n2 0\r\n";

struct Program {
  // Must stay declared before the console and the files: members are initialised in this order,
  // and both keep a reference to the log.
  Log log;
  LoggingConsole console{log};
  LoggingFiles files{log};
  Messages messages;
  explicit Program(const std::string& nodes) {
    files.add_file("nodes.dat", nodes);
    // Answers the dialogue in advance: Enter for the title screen, then the input name and the
    // results name. A key for the plot is left to the test that needs one.
    console.type("\rnodes.dat\rres.txt\r");
  }
  // The marker tells a results file that was never created from one that is empty.
  std::string results() const {
    const std::string* bytes = files.file("res.txt");
    return bytes != nullptr ? *bytes : std::string("(none)");
  }
};

TEST(RunProgram, ANormalRunGivesTheWholeReportAndTheTerminalBackOnce) {
  Program p(ARC);
  p.console.type("x");  // the key that ends the plot
  LoggingGraphics graphics(p.console, p.log);
  EXPECT_EQ(run_program(RunRequest{}, p.console, graphics, p.files, p.messages), EXIT_NORMAL);
  EXPECT_EQ(p.results(), fixture("arc.txt"));
  EXPECT_EQ(p.files.standard_output(), "");
  EXPECT_EQ(p.log, (Log{"graphics left", "terminal given back"}));
  EXPECT_EQ(p.console.restores, 1);
  EXPECT_EQ(p.files.open_handles(), 0);
}

TEST(RunProgram, ARunTimeErrorKeepsTheRowsAndWritesItsLineBeforeTheRestore) {
  Program p("0 0\r\n1,5 1\r\n");
  LoggingGraphics graphics(p.console, p.log);
  EXPECT_EQ(run_program(RunRequest{}, p.console, graphics, p.files, p.messages), RUNTIME_INVALID_NUMERIC_FORMAT);
  EXPECT_EQ(p.files.standard_output(), "Runtime error 106 at 0001:001C.\r\n");
  EXPECT_EQ(p.results(), cp866("       Исходные данные по задаче\r\n\r\n"
                               "     X[0]=  0.00  F[0]=  0.00\r\n"));
  EXPECT_EQ(p.files.standard_error(),
            "natspline: nodes.dat:2:1: '1,5' is not a number: the decimal mark is a point "
            "(printf, awk and seq write commas in a Russian locale; run them with LC_NUMERIC=C) "
            "(run-time error 106)\n");
  EXPECT_EQ(p.log, (Log{"standard output", "terminal given back", "standard error"}));
  EXPECT_EQ(p.files.open_handles(), 0);
}

TEST(RunProgram, ARunTimeErrorOnTheConsolesOwnScreenIsShownAtItsCursor) {
  Program p(ARC);
  // A console and log of its own replace those of p. The files still write to p.log, so the
  // standard error entry does not appear in the log checked below.
  Log log;
  LoggingConsole console(log);
  // Makes the console accept the line itself, which keeps it out of standard output.
  console.set_standard_output_is_screen(true);
  console.type("\rmissing.dat\rout.txt\r");
  LoggingGraphics graphics(console, log);
  EXPECT_EQ(run_program(RunRequest{}, console, graphics, p.files, p.messages), RUNTIME_FILE_NOT_FOUND);
  EXPECT_EQ(console.text_at(46, 11, 31), "Runtime error 002 at 0001:0010.");
  EXPECT_EQ(p.files.standard_output(), "");
  EXPECT_EQ(p.files.file("out.txt"), nullptr);  // nothing created after the failed open
  EXPECT_EQ(p.files.standard_error(), "natspline: cannot open 'missing.dat': No such file or "
                                      "directory (run-time error 002)\n");
  EXPECT_EQ(log, (Log{"line on the screen", "terminal given back"}));
}

TEST(RunProgram, AnUnexpectedExceptionEndsWith70AndOneLineAfterTheRestore) {
  Program p(ARC);
  LoggingGraphics graphics(p.console, p.log, true);
  EXPECT_EQ(run_program(RunRequest{}, p.console, graphics, p.files, p.messages), EXIT_UNEXPECTED);
  EXPECT_EQ(p.results(), fixture("arc.txt"));  // handed over before the plot began
  EXPECT_EQ(p.files.standard_error(), "natspline: unexpected failure: the screen could not be made\n");
  EXPECT_EQ(p.log, (Log{"terminal given back", "standard error"}));
}

TEST(RunProgram, AFailureWhileTheRunEndsKeepsTheFirstEndAndIsSaidAfterIt) {
  Program p(ARC);
  p.console.type_key({ConsoleKey::HANG_UP, 0});  // the terminal hangs up at the key wait
  LoggingGraphics graphics(p.console, p.log, false, true);
  // The code of the hang-up stands; the exit code carried by the picture's failure is dropped and
  // just its message is kept.
  EXPECT_EQ(run_program(RunRequest{}, p.console, graphics, p.files, p.messages),
            EXIT_SIGNAL_BASE + HANG_UP_SIGNAL);
  EXPECT_EQ(p.results(), fixture("arc.txt"));
  EXPECT_EQ(p.files.standard_error(), "natspline: cannot write the picture 'x.png': No space\n");
  EXPECT_EQ(p.log, (Log{"graphics left", "terminal given back", "standard error"}));
  EXPECT_EQ(p.console.restores, 1);
}

TEST(RunProgram, EndsThatShowTheirOwnMessage) {
  {
    std::string nodes;
    // Indexes 0 to 101: the last stored node is 100, and the one after it ends the run.
    for (int k = 0; k < 102; ++k) nodes += std::to_string(k) + " 1\r\n";
    Program p(nodes);
    LoggingGraphics graphics(p.console, p.log);
    EXPECT_EQ(run_program(RunRequest{}, p.console, graphics, p.files, p.messages), EXIT_TOO_MANY_NODES);
    EXPECT_TRUE(p.results().ends_with("     X[100]=100.00  F[100]=  1.00\r\n"));
    EXPECT_EQ(p.files.standard_output(), "");
    EXPECT_EQ(std::string(p.console.exit_text(), p.console.exit_text_length()),
              cp866("Слишком много узлов: в файле исходных данных их больше 101. Расчет прерван.\r\n"));
  }
  {
    Program p(ARC);
    p.console.type("\x03");  // Ctrl-C at the key wait is a key: the run ends in order
    LoggingGraphics graphics(p.console, p.log);
    EXPECT_EQ(run_program(RunRequest{}, p.console, graphics, p.files, p.messages), EXIT_NORMAL);
  }
  {
    Program p(ARC);
    note_break();  // Ctrl-Break noted before the dialogue's first operation
    LoggingGraphics graphics(p.console, p.log);
    EXPECT_EQ(run_program(RunRequest{}, p.console, graphics, p.files, p.messages), EXIT_BREAK);
    bool shown = false;  // "^C" where the first text would have gone
    for (int row = 1; row <= 25; ++row) shown |= p.console.text_at(1, row, 80).find("^C") != std::string::npos;
    EXPECT_TRUE(shown);
    // The break ended the run before the results file was created.
    EXPECT_EQ(p.files.file("res.txt"), nullptr);
    // The note is kept outside the devices of this test, so a leftover one could end the next run
    // in the same process.
    forget_noted_requests();
  }
}
}  // namespace
