/*
 * Answers detection and init alike with GRAPHICS_NOT_FOUND, and ends the run through one shared
 * function that reports the error before it exits.
 */
#include "platform/graphics_absent.h"

#include "platform/process.h"

void AbsentGraphics::detect(int& driver, int& mode) {
  driver = GRAPHICS_NOT_FOUND;
  mode = 0;
}

void AbsentGraphics::init(int& driver, int&, const char*) { driver = GRAPHICS_NOT_FOUND; }

void AbsentGraphics::not_initialised() { graphics_not_initialised(console_); }

void graphics_not_initialised(Console& console) {
  static constexpr Cp866Text MESSAGE("BGI Error: Graphics not initialized (use InitGraph)");
  console_report(console, MESSAGE);
  end_process(1);
}
