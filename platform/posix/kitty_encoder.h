// The kitty encoder: the bytes that show a PNG picture on a terminal with kitty's graphics
// protocol. A pure function; nothing fails (the PNG is made and its failures told elsewhere).
#pragma once

#include <string>

// Kitty's graphics protocol: the PNG shown at the cursor at its own size (one pixel of it on one
// pixel of the screen, no cells given: the terminal scales nothing), base64 in chunks of at most
// 4096 characters, with no replies asked for.
std::string kitty_picture(const std::string& png);
