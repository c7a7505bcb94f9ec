// The dialogue that opens the run: the title screen with its notice, the wait for Enter, and the
// two framed prompts that read the names of the input data file and of the results file.
#pragma once

#include <cstddef>

#include "platform/console.h"

// Each name is code page 866 text of up to 255 characters (buffers of 256). lost_characters: a
// character typed in either name had no code page 866 character and was left out.
void run_dialogue(Console& console, char* input_file_name, size_t& input_length,
                  char* results_file_name, size_t& results_length, bool& lost_characters);
