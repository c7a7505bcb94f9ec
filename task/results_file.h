// The results file: its lines in code page 866 with CR LF, each written with one call and
// checked at once, and format_fixed, the number format of every real in it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/messages.h"
#include "platform/text_file.h"
#include "spline/reals.h"
#include "spline/spline.h"

// The longest text format_fixed makes (the exponent form is 26 characters).
constexpr size_t FORMAT_FIXED_MAX = 64;

// value with `decimals` places (0..18), right-aligned in `width` characters; never cut. Writes the
// text into out (at least FORMAT_FIXED_MAX bytes) and returns its length.
size_t format_fixed(Real value, int width, int decimals, char* out);

// value with `digits` significant digits (1..18), exactly rounded half away from zero, trailing
// zeros dropped, in the form of printf's %g: "0.6875", "-1.125", "1.3292279957849e+36", "2.5e-05".
// Returns the length.
size_t format_significant(Real value, int digits, char* out);

void write_title_lines(OutputFile& results);           // the title and an empty line
void write_node_row(OutputFile& results, int k, Real x, Real f);
void write_coefficient_heading(OutputFile& results);   // empty line, heading, empty line
void write_coefficient_row(OutputFile& results, int i, Real A, Real b, Real c, Real d);
void write_midpoint_heading(OutputFile& results);      // empty line, heading, empty line
void write_midpoint_row(OutputFile& results, Real m, Real value, Real derivative);

// The rows of build_spline written to the results file.
class ResultsRows : public SplineRows {
 public:
  ResultsRows(OutputFile& results, Messages& messages) : results_(results), messages_(messages) {}
  void now_at(Stage stage, int i) override { messages_.at_stage(describe_stage, stage, i); }
  // Where the computation stands, in words: "in interval 2 (from X[1] to X[2])".
  static std::string describe_stage(int stage, int i);
  void coefficient_row(int i, Real A, Real b, Real c, Real d) override {
    write_coefficient_row(results_, i, A, b, c, d);
  }
  void midpoint_heading() override { write_midpoint_heading(results_); }
  void midpoint_row(Real m, Real value, Real derivative) override {
    write_midpoint_row(results_, m, value, derivative);
  }

 private:
  OutputFile& results_;
  Messages& messages_;
};
