// The whole program over its devices: the run, then the end of every run in one fixed order. It
// is the one place that catches the run's end; it raises nothing and returns the exit code.
#pragma once

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/messages.h"
#include "platform/text_file.h"
#include "task/run_task.h"

// messages: the run's one sink for standard error (the devices may hold it too); what it holds
// is written there once, after the terminal is given back.
int run_program(const RunRequest& request, Console& console, Graphics& graphics,
                TextFiles& files, Messages& messages);
