// The results file: its lines in code page 866 with CR LF, each written with one call and
// checked at once, every real in them in format_fixed's form (task/decimal.h).
#pragma once

#include <cstddef>
#include <string>

#include "platform/messages.h"
#include "platform/text_file.h"
#include "spline/reals.h"
#include "spline/spline.h"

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
  // The stage and the abscissae it names, copied into the messages.
  void now_at(Stage stage, int i, const Real X[]) override {
    bool at_node = stage == SWEEP || stage == BACK_SUBSTITUTION;
    messages_.at_stage(describe_stage, stage, i, X[i - 1].value(), X[i].value(),
                       at_node ? X[i + 1].value() : 0);
  }
  // A fault where the computation stood, in words: "division by zero, in the coefficients of
  // interval 2 (from X[1] = 0.5 to X[2] = 1)"; for a division by zero (or 0/0) at two nodes of
  // one abscissa, those first: "X[0] = X[1] = 0: two nodes with one abscissa, at node 1 (...)".
  // Cold: only a failed run says it.
  [[gnu::cold]] static std::string describe_stage(const Messages::Stage& at, int error,
                                                  const std::string& fault);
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
