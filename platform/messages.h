// The one sink for what a person reads on standard error about a run, in the user's language
// (platform/translation.h): warnings, hints and the devices' notes as they come, the end's own
// lines, and where the spline's computation stands. Lines are kept without the program's name;
// text() adds it in one place, and there every byte that could act on a terminal is shown as an
// escape. Nothing fails.
#pragma once

#include <cstddef>
#include <string>

// A name or a token from outside (a file name, a token of a file, a variable's value), marked
// where a message is made: the sink shows it byte for byte but for shown_bytes(), its line ends
// included, so that it never acts on the terminal nor starts a line of its own.
std::string from_outside(const std::string& text);

// Bytes as a message shows them: C0 controls (LF and TAB too), DEL, C1 controls (raw or in
// UTF-8, C2 80 to C2 9F) and every byte that is no part of valid UTF-8 (a lone or cut sequence,
// an overlong form, a surrogate, beyond U+10FFFF) as "\xNN", lowercase hex; valid UTF-8
// (Cyrillic) and everything else as it is.
std::string shown_bytes(const std::string& bytes);

// Where the first line of a message text ends: its first LF outside what from_outside() marked,
// or npos.
size_t first_line_end(const std::string& text);

// A message text as the sink shows it: the line ends of the program's own text kept, everything
// else (what from_outside marked, whole) through shown_bytes(). A stray mark byte is escaped too.
std::string shown_message(const std::string& text);

// DISPLAY_LOST_LINE in the user's language.
const char* display_lost_line();

class Messages {
 public:
  // A line (or several, LF between them) for after the run; an empty text adds none.
  void add(const std::string& line);
  void warning(const std::string& line);

  // Where a fault that says nothing of its own stands, told before each step that can fault: the
  // stage, an index and up to three numbers it names (the nodes' abscissae, say), copied here
  // because what they were read from is gone when a message is made. `describe(at, error,
  // fault)` puts it into words, only then: `fault` is what the end says of itself ("division by
  // zero"), `error` its number. forget_stage() after the last step.
  struct Stage {
    int stage = 0;
    int index = 0;
    long double values[3] = {};
  };
  using Describe = std::string (*)(const Stage& at, int error, const std::string& fault);
  void at_stage(Describe describe, int stage, int index, long double a, long double b,
                long double c) {
    describe_ = describe;
    at_.stage = stage;
    at_.index = index;
    at_.values[0] = a;
    at_.values[1] = b;
    at_.values[2] = c;
  }
  void forget_stage() { describe_ = nullptr; }
  // The fault in words where the computation stood; empty when no stage is told.
  std::string stage(int error, const std::string& fault) const {
    return describe_ != nullptr ? describe_(at_, error, fault) : std::string();
  }

  // Every line so far, each as "natspline: LINE" with its LF, through shown_message().
  std::string text() const;
  bool empty() const { return lines_.empty(); }

 private:
  std::string lines_;  // each with its LF, without the program's name
  Describe describe_ = nullptr;
  Stage at_;
};
