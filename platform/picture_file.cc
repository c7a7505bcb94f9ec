#include "platform/picture_file.h"

#include <cerrno>

int write_and_close(std::FILE* file, const std::function<bool(std::FILE*)>& write,
                    const std::function<int()>& durable) {
  int error = 0;
  errno = 0;
  try {
    if (!write(file)) error = errno != 0 ? errno : EIO;
  } catch (...) {
    std::fclose(file);
    throw;
  }
  // A failed write that the writer did not see stays in the stream's error flag.
  if (error == 0 && (std::fflush(file) != 0 || std::ferror(file))) error = errno != 0 ? errno : EIO;
  if (error == 0 && durable) error = durable();
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}
