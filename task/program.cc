#include "task/program.h"

#include <exception>
#include <string>

#include "platform/limits.h"
#include "platform/run_end.h"
#include "task/run_task.h"

namespace {
void write_error_lines(TextFiles& files, const std::string& lines) {
  if (!lines.empty()) files.write_message(2, lines.data(), lines.size());
}

// One step of the end. A step that fails (a picture that cannot be written while the run ends by
// Ctrl-Break, say) changes neither the end's code nor its message: what it says is kept in
// `failures`, for standard error after the end's own lines, and the next step still runs.
template <typename Step>
void attempt(Step step, std::string& failures) {
  try {
    step();
  } catch (const RunEnd& raised) {
    failures += diagnostic_lines(raised);
  } catch (const std::exception& failure) {
    failures += UNEXPECTED_LINE_PREFIX + std::string(failure.what()) + "\n";
  } catch (...) {
    failures += UNEXPECTED_LINE_PREFIX + std::string("an exception of unknown type") + "\n";
  }
}

// The end of a run that did not end in order. The results file has handed over what was written
// (its owner, run_task, is gone); then graphics mode is left, the end's message shown, the
// terminal given back, and the lines for standard error follow.
int finish(const RunEnd& end, Console& console, Graphics& graphics, TextFiles& files,
           const std::string& unexpected, const LaterLines& later) {
  std::string failures;
  attempt([&] { graphics_close(graphics); }, failures);
  if (end.kind == RunEnd::BREAK && !end.shown) attempt([&] { console.show_break(); }, failures);
  if (end.kind == RunEnd::RUNTIME_ERROR) {
    attempt([&] {
      char line[64];
      size_t length = format_runtime_error_line(end, line);
      if (!console.show_standard_output_text(line, length)) files.write_message(1, line, length);
    }, failures);
  }
  attempt([&] { console.restore(); }, failures);
  write_error_lines(files, later.text);
  if (end.kind == RunEnd::UNEXPECTED) write_error_lines(files, UNEXPECTED_LINE_PREFIX + unexpected + "\n");
  write_error_lines(files, diagnostic_lines(end));
  write_error_lines(files, failures);
  return end.exit_code;
}
}  // namespace

int run_program(const RunRequest& request, Console& console, Graphics& graphics,
                TextFiles& files) {
  std::string unexpected;
  LaterLines later;
  RunEnd end{RunEnd::REPORTED, EXIT_NORMAL};
  try {
    run_task(request, console, graphics, files, later);
    console.restore();
    write_error_lines(files, later.text);
    return EXIT_NORMAL;
  } catch (const RunEnd& raised) {
    end = raised;
  } catch (const std::exception& failure) {
    end = RunEnd{RunEnd::UNEXPECTED, EXIT_UNEXPECTED};
    unexpected = failure.what();
  } catch (...) {
    end = RunEnd{RunEnd::UNEXPECTED, EXIT_UNEXPECTED};
    unexpected = "an exception of unknown type";
  }
  return finish(end, console, graphics, files, unexpected, later);
}
