#include "platform/text_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp866.h"
#include "platform/process.h"

namespace {
constexpr size_t MAX_PATH_BYTES = 4096;
constexpr int MAX_OPEN_OUTPUTS = 4;
OutputFile* open_outputs[MAX_OPEN_OUTPUTS] = {};

void register_output(OutputFile& file) {
  for (OutputFile*& slot : open_outputs)
    if (slot == nullptr) {
      slot = &file;
      file.registered = true;
      return;
    }
}

void unregister_output(OutputFile& file) {
  for (OutputFile*& slot : open_outputs)
    if (slot == &file) slot = nullptr;
  file.registered = false;
}

void to_path(const char* name, size_t length, char* path) {
  cp866_text_to_utf8(name, length, path, MAX_PATH_BYTES);
}

bool parent_directory_exists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;
  char parent[MAX_PATH_BYTES];
  size_t length = static_cast<size_t>(slash - path);
  if (length == 0) return true;  // the root
  std::memcpy(parent, path, length);
  parent[length] = '\0';
  struct stat info;
  return stat(parent, &info) == 0 && S_ISDIR(info.st_mode);
}

void fill(InputStream& stream) {
  if (stream.ended || stream.next < stream.end) return;
  for (;;) {
    ssize_t got = read(stream.fd, stream.buffer, sizeof stream.buffer);
    if (got > 0) {
      stream.next = 0;
      stream.end = static_cast<size_t>(got);
      return;
    }
    if (got < 0 && errno == EINTR) {
      if (int signal_number = termination_signal()) end_process(128 + signal_number);
      if (stream.break_ends_wait && break_noted()) end_process(255);
      continue;
    }
    stream.ended = true;
    if (got < 0) stream.error = errno == EISDIR ? 5 : 100;  // 100: disk read error
    return;
  }
}
}  // namespace

int error_number_for(int errno_value, const char* path) {
  switch (errno_value) {
    case ENOENT:
      return parent_directory_exists(path) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return errno_value > 0 && errno_value < 256 ? errno_value : 5;
  }
}

InputStream& standard_input_stream() {
  static InputStream stream = [] {
    InputStream s;
    s.fd = STDIN_FILENO;
    return s;
  }();
  return stream;
}

int stream_peek(InputStream& stream) {
  fill(stream);
  if (stream.next >= stream.end) return -1;
  return stream.buffer[stream.next];
}

void stream_advance(InputStream& stream) {
  if (stream.next < stream.end) ++stream.next;
}

void input_open(InputFile& file, const char* name, size_t length) {
  file.error = 0;
  if (length == 0) {
    file.stream = &standard_input_stream();
  } else {
    char path[MAX_PATH_BYTES];
    to_path(name, length, path);
    int fd;
    do fd = open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      file.error = error_number_for(errno, path);
      return;
    }
    file.own = InputStream{};
    file.own.fd = fd;
    file.stream = &file.own;
  }
  struct stat info;
  if (fstat(file.stream->fd, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      file.error = 5;
      if (file.stream == &file.own) close(file.own.fd);
      file.stream = nullptr;
      return;
    }
    file.device = info.st_dev;
    file.inode = info.st_ino;
    file.identified = S_ISREG(info.st_mode);
  }
}

int input_peek(InputFile& file) {
  int byte = stream_peek(*file.stream);
  if (file.stream->error != 0 && file.error == 0) file.error = file.stream->error;
  return byte;
}

void input_advance(InputFile& file) { stream_advance(*file.stream); }

void input_close(InputFile& file) {
  if (file.stream == &file.own && file.own.fd >= 0 && close(file.own.fd) != 0 && file.error == 0)
    file.error = 5;
  file.stream = nullptr;
}

void output_create(OutputFile& file, const char* name, size_t length, const InputFile& input) {
  file.error = 0;
  file.used = 0;
  int fd;
  if (length == 0) {
    fd = STDOUT_FILENO;
  } else {
    char path[MAX_PATH_BYTES];
    to_path(name, length, path);
    // Opened without truncation first: emptying the input data file would lose the nodes.
    do fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      file.error = error_number_for(errno, path);
      return;
    }
  }
  struct stat info;
  if (fstat(fd, &info) == 0) {
    if (input.identified && info.st_dev == input.device && info.st_ino == input.inode) {
      if (fd != STDOUT_FILENO) close(fd);
      file.error = 5;
      return;
    }
    if (length > 0 && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) {
      file.error = error_number_for(errno, "");
      close(fd);
      return;
    }
  }
  file.fd = fd;
  register_output(file);
}

void output_flush(OutputFile& file) {
  size_t done = 0;
  while (done < file.used) {
    ssize_t written = write(file.fd, file.buffer + done, file.used - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (file.error == 0) file.error = written < 0 && errno != ENOSPC && errno != EDQUOT &&
                                              errno != EFBIG ? error_number_for(errno, "") : 101;
    break;
  }
  file.used = 0;
}

void output_write(OutputFile& file, const char* bytes, size_t length) {
  while (length > 0) {
    if (file.used == sizeof file.buffer) output_flush(file);
    size_t room = sizeof file.buffer - file.used;
    size_t piece = length < room ? length : room;
    std::memcpy(file.buffer + file.used, bytes, piece);
    file.used += piece;
    bytes += piece;
    length -= piece;
  }
}

void output_close(OutputFile& file) {
  output_flush(file);
  unregister_output(file);
  if (file.fd > STDERR_FILENO && close(file.fd) != 0 && file.error == 0)
    file.error = errno == ENOSPC || errno == EDQUOT ? 101 : 5;
  file.fd = -1;
}

void flush_all_output_files() {
  for (OutputFile* file : open_outputs)
    if (file != nullptr) output_flush(*file);
}
