// The web devices. The page (SPLINE_WEB_PAGE): the dialogue on the page's console, the plot in
// its canvas, the files in the page's folder, kept in the browser's storage (web/page.js); each
// run's end is told to the page, which may start another. The node command: the scripted run of
// every system without a terminal, the headless console reading its lines from standard input,
// the plot drawn in memory for the pictures asked for, else no display.
#include <memory>

#include "platform/console_headless.h"
#include "platform/last_nets.h"
#include "platform/web/graphics_web.h"
#include "task/devices.h"
#include "task/program.h"

#ifdef SPLINE_WEB_PAGE
#include <emscripten.h>

#include "platform/web/console_web.h"

EM_JS(void, web_run_ended, (int code), { Module.page.runEnded(code); });

int run_with_system_devices(CommandLine& line, const Settings& settings, SystemTextFiles& files,
                            Messages& messages) {
  (void)settings;
  forget_noted_requests();  // a run after a break starts with none
  RunRequest& request = line.request;
  int code;
  {
    WebConsole console;
    WebGraphics graphics(console, request.pictures);
    code = run_program(request, console, graphics, files, messages);
  }
  web_run_ended(code);
  return code;
}
#else
int run_with_system_devices(CommandLine& line, const Settings& settings, SystemTextFiles& files,
                            Messages& messages) {
  (void)settings;
  RunRequest& request = line.request;
  HeadlessConsole console(files);
  ScreenlessGraphics graphics(console, request.pictures);
  return run_program(request, console, graphics, files, messages);
}
#endif
