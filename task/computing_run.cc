/*
 * Builds a fresh set of in-memory platform objects for each call, hands them to the program, then
 * copies what it left there into the returned struct.
 */
#include "task/computing_run.h"

#include "platform/console_headless.h"
#include "platform/graphics_memory.h"
#include "platform/messages.h"
#include "platform/text_file_memory.h"
#include "task/program.h"

// The input must be added before the run, and the outputs are copied out because the objects are
// destroyed on return. If no results file exists afterwards, results stays empty, which exit_code
// helps tell from a normal end.
ComputingRun compute_from_bytes(const std::string& input_bytes) {
  MemoryTextFiles files;
  files.add_file(COMPUTING_RUN_INPUT, input_bytes);
  HeadlessConsole console(files);
  MemoryGraphics graphics(console);
  Messages messages;
  RunRequest request;
  request.dialogue = false;
  request.input_name = COMPUTING_RUN_INPUT;
  request.results_name = COMPUTING_RUN_RESULTS;
  ComputingRun run;
  run.exit_code = run_program(request, console, graphics, files, messages);
  if (const std::string* results = files.file(COMPUTING_RUN_RESULTS)) run.results = *results;
  run.standard_output = files.standard_output();
  run.standard_error = files.standard_error();
  return run;
}
