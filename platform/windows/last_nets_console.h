// The Windows console's part of the last nets, for the Windows console alone: what the crash net
// (an exception nobody handles) gives back before the crash takes its course. Nothing here fails.
#pragma once

#include <windows.h>

// The console of the run: its input and screen buffer, and the input mode, output mode, colours
// and cursor to give back. Kept before the console turns raw, forgotten before the saved modes go
// back: a crash while the console is raw finds what to give back, and none after the end does.
void keep_console(HANDLE input, DWORD input_mode, HANDLE output, DWORD output_mode,
                  WORD attributes, const CONSOLE_CURSOR_INFO& cursor);
void forget_console();
bool console_kept();
