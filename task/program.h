// The whole program over its devices: the run, then the end of every run in one fixed order. It
// is the one place that catches the run's end; it raises nothing and returns the exit code.
#pragma once

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/text_file.h"
#include "task/run_task.h"

int run_program(const RunRequest& request, Console& console, Graphics& graphics,
                TextFiles& files);
