#include "platform/text_file.h"

#include <cstring>

#include "platform/last_nets.h"
#include "platform/limits.h"
#include "platform/run_end.h"

namespace {
void fill(InputStream& stream) {
  if (stream.ended || stream.next < stream.end) return;
  act_on_noted_requests();  // an endless stream (blanks, /dev/zero) still ends on a request
  long got = stream.files->read(stream.handle, stream.buffer, sizeof stream.buffer);
  if (got > 0) {
    stream.next = 0;
    stream.end = static_cast<size_t>(got);
    return;
  }
  stream.ended = true;
  if (got < 0) stream.error = static_cast<int>(-got);
}

// Hands [start, used) to the device.
void hand_over(OutputFile& file, TextFiles::WriteMode mode) {
  while (file.start < file.used) {
    long written = file.files->write(file.handle, file.buffer + file.start, file.used - file.start,
                                     mode);
    if (written > 0) {
      file.start += static_cast<size_t>(written);
      continue;
    }
    if (file.error == 0) file.error = static_cast<int>(-written);
    break;
  }
  file.start = 0;
  file.used = 0;
}
}  // namespace

int stream_peek(InputStream& stream) {
  fill(stream);
  if (stream.next >= stream.end) return -1;
  return stream.buffer[stream.next];
}

void stream_advance(InputStream& stream) {
  if (stream.next < stream.end) ++stream.next;
}

bool stream_ready(InputStream& stream) {
  return stream.next < stream.end || stream.ended || stream.files->can_read_now(stream.handle);
}

InputFile::~InputFile() {
  if (stream == &own && own.handle >= 0) own.files->close(own.handle);
}

void input_open(InputFile& file, TextFiles& files, const char* name, size_t length) {
  file.error = 0;
  file.identity = FileIdentity{};
  int handle = files.open_input(name, length, file.identity);
  if (handle < 0) {
    file.error = -handle;
    file.stream = nullptr;
    return;
  }
  if (length == 0) {
    file.stream = &files.standard_input();
    return;
  }
  file.own.files = &files;
  file.own.handle = handle;
  file.own.next = file.own.end = 0;
  file.own.ended = false;
  file.own.error = 0;
  file.stream = &file.own;
}

int input_peek(InputFile& file) {
  int byte = stream_peek(*file.stream);
  if (file.stream->error != 0 && file.error == 0) file.error = file.stream->error;
  return byte;
}

void input_advance(InputFile& file) { stream_advance(*file.stream); }

void input_close(InputFile& file) {
  if (file.stream == &file.own && file.own.handle >= 0) {
    int error = file.own.files->close(file.own.handle);
    file.own.handle = -1;
    if (error != 0 && file.error == 0) file.error = error;
  }
  file.stream = nullptr;
}

void output_create(OutputFile& file, TextFiles& files, const char* name, size_t length,
                   const InputFile& input) {
  file.error = 0;
  file.start = file.used = 0;
  int handle = files.create_output(name, length, input.identity);
  if (handle < 0) {
    file.error = -handle;
    return;
  }
  file.files = &files;
  file.handle = handle;
}

void output_flush(OutputFile& file) {
  if (file.files != nullptr) hand_over(file, TextFiles::DURING_RUN);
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
  if (file.files == nullptr) return;
  output_flush(file);
  int error = file.files->close(file.handle);
  if (error != 0 && file.error == 0) file.error = error;
  file.files = nullptr;
  file.handle = TextFiles::NO_HANDLE;
}

OutputFile::~OutputFile() {
  if (files == nullptr) return;
  hand_over(*this, termination_signal() == 0 ? TextFiles::AT_END : TextFiles::AT_END_NO_WAIT);
  files->close(handle);
}
