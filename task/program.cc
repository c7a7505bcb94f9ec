#include "task/program.h"

#include <exception>
#include <string>
#include <string_view>

#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/translation.h"
#include "task/run_task.h"

namespace {
// What an exception nobody expected says.
std::string unexpected_message(const std::exception* failure) {
  constexpr std::string_view PATTERN = marked("unexpected failure: %s");
  static_assert(PATTERN.starts_with(UNEXPECTED_LINE_PREFIX));
  return filled(tr(PATTERN.data()),
                {failure != nullptr ? failure->what() : tr("an exception of unknown type")});
}

// One step of the end. A step that fails (a picture that cannot be written while the run ends by
// Ctrl-Break, say) changes neither the end's code nor its message: what it says goes to
// `failures`, for standard error after the end's own lines, and the next step still runs.
template <typename Step>
void attempt(Step step, Messages& failures) {
  try {
    step();
  } catch (const RunEnd& raised) {
    failures.add(end_message(raised));
  } catch (const std::exception& failure) {
    failures.add(unexpected_message(&failure));
  } catch (...) {
    failures.add(unexpected_message(nullptr));
  }
}

void write_messages(TextFiles& files, const Messages& messages) {
  if (messages.empty()) return;
  std::string text = messages.text();
  files.write_message(2, text.data(), text.size());
}

// The end of a run that did not end in order. The results file has handed over what was written
// (its owner, run_task, is gone); then graphics mode is left, the end's message shown, the
// terminal given back, and the lines for standard error follow: what the run said before its
// end, the end's own, what failed while ending.
int finish(const RunEnd& end, Console& console, Graphics& graphics, TextFiles& files,
           Messages& messages) {
  Messages failures;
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
  messages.add(end_message(end, messages.stage(end.exit_code, fault_description(end))));
  write_messages(files, messages);
  write_messages(files, failures);
  return end.exit_code;
}
}  // namespace

int run_program(const RunRequest& request, Console& console, Graphics& graphics,
                TextFiles& files, Messages& messages) {
  RunEnd end{RunEnd::REPORTED, EXIT_NORMAL};
  try {
    run_task(request, console, graphics, files, messages);
    console.restore();
    write_messages(files, messages);
    return EXIT_NORMAL;
  } catch (const RunEnd& raised) {
    end = raised;
  } catch (const std::exception& failure) {
    end = RunEnd{RunEnd::UNEXPECTED, EXIT_UNEXPECTED, PLACE_NONE, false,
                 unexpected_message(&failure)};
  } catch (...) {
    end = RunEnd{RunEnd::UNEXPECTED, EXIT_UNEXPECTED, PLACE_NONE, false, unexpected_message(nullptr)};
  }
  return finish(end, console, graphics, files, messages);
}
