/*
 * Keys wait in a first-in, first-out queue that typing fills, reads drain and a discard empties;
 * screen cells are read back as text.
 */
#include "platform/console_memory.h"

void MemoryConsole::type(const std::string& cp866_keys) {
  for (char byte : cp866_keys) {
    // Keeps bytes from 0x80 up positive where char is signed.
    unsigned char character = static_cast<unsigned char>(byte);
    if (character == 0)
      keys_.push_back({ConsoleKey::EXTENDED, 0});
    else
      keys_.push_back({ConsoleKey::CHARACTER, character});
  }
}

bool MemoryConsole::show_standard_output_text(const char* text, size_t length) {
  if (!standard_output_is_screen_) return false;
  write_over_screen(text, length);
  return true;
}

std::string MemoryConsole::text_at(int column, int row, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(cell(column + i, row).character);
  return text;
}

ConsoleKey MemoryConsole::next_key() {
  if (keys_.empty()) throw KeysUsedUp{};
  ConsoleKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void MemoryConsole::discard_pending_keys() {
  // Counted even when the queue is empty; scripted keys queued before this call are lost to later
  // reads.
  ++discards_;
  keys_.clear();
}
