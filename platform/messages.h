// The one sink for what a person reads on standard error about a run, in English: warnings, hints
// and the devices' notes as they come, the end's own lines, and where the spline's computation
// stands. Lines are kept without the program's name; text() adds it in one place. Nothing fails.
#pragma once

#include <string>

class Messages {
 public:
  // A line (or several, LF between them) for after the run; an empty text adds none.
  void add(const std::string& line);
  void warning(const std::string& line) { add("warning: " + line); }

  // Where a fault that says nothing of its own stands, told before each step that can fault:
  // `describe(stage, index)` puts it into words, only when a message needs them. forget_stage()
  // after the last step.
  using Describe = std::string (*)(int stage, int index);
  void at_stage(Describe describe, int stage, int index) {
    describe_ = describe;
    stage_ = stage;
    index_ = index;
  }
  void forget_stage() { describe_ = nullptr; }
  std::string stage() const { return describe_ != nullptr ? describe_(stage_, index_) : std::string(); }

  // Every line so far, each as "spline: LINE" with its LF.
  std::string text() const;
  bool empty() const { return lines_.empty(); }

 private:
  std::string lines_;  // each with its LF, without the program's name
  Describe describe_ = nullptr;
  int stage_ = 0;
  int index_ = 0;
};
