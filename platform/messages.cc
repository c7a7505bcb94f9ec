/*
 * Joins added texts into one LF-ended string, then splits it at each LF, so a two-line text gets
 * the name twice.
 */
#include "platform/messages.h"

#include "platform/limits.h"

void Messages::add(const std::string& line) {
  if (line.empty()) return;
  lines_ += line;
  lines_ += '\n';
}

std::string Messages::text() const {
  std::string text;
  size_t start = 0;
  while (start < lines_.size()) {
    size_t stop = lines_.find('\n', start);
    text += PROGRAM_NAME;
    text += ": ";
    text.append(lines_, start, stop + 1 - start);
    start = stop + 1;
  }
  return text;
}
