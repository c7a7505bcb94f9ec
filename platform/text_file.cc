/*
 * Keeps buffered input and output files over a TextFiles device. On input, a peek refills a spent
 * buffer from the device and an advance or a taken token moves on through it, keeping line and
 * column. On output, text gathers in a buffer that goes to the device when more room is needed, on
 * a flush and at the close. A failure does not stop the calls: the first error number stays in the
 * file with the system's reason beside it, for the caller to check. The last functions turn that
 * pair into a message.
 */
#include "platform/text_file.h"

#include <bit>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/last_nets.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "platform/run_end.h"
#include "platform/translation.h"

namespace {
// Reads only when the buffer is spent, so unread bytes are not overwritten. Once ended is set the
// device is not asked again, even if it would have more to give.
void fill(InputStream& stream) {
  if (stream.ended || stream.next < stream.end) return;
  act_on_noted_requests();  // an endless stream (blanks, /dev/zero) still ends on a request
  long got = stream.files->read(stream.handle, stream.buffer, sizeof stream.buffer);
  if (got > 0) {
    stream.next = 0;
    stream.end = static_cast<size_t>(got);
    return;
  }
  // The end and a failed read both leave next equal to end, so each later peek comes here again
  // and gives -1; only error tells the two apart.
  stream.ended = true;
  if (got < 0) stream.error = static_cast<int>(-got);
}

// Hands [start, used) to the device.
void hand_over(OutputFile& file, TextFiles::WriteMode mode) {
  // The device may take only some of the bytes: with 100 waiting and 60 taken, start moves by 60
  // and the next turn offers the other 40.
  while (file.start < file.used) {
    long written = file.files->write(file.handle, file.text + file.start, file.used - file.start,
                                     mode);
    if (written > 0) {
      file.start += static_cast<size_t>(written);
      continue;
    }
    if (file.error == 0) {
      file.error = static_cast<int>(-written);
      file.reason = file.files->failure_errno();
    }
    break;
  }
  // The buffer is emptied after a failure too: the bytes not taken are dropped, and file.error is
  // what tells of it.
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

// The buffer is looked at first because the device knows nothing of bytes already read from it. An
// ended stream counts as ready, since a peek then gives -1 without a read.
bool stream_ready(InputStream& stream) {
  return stream.next < stream.end || stream.ended || stream.files->can_read_now(stream.handle);
}

// The device's standard input is shared, so only a handle of the file's own is closed.
InputFile::~InputFile() {
  if (stream == &own && own.handle >= 0) own.files->close(own.handle);
}

void input_open(InputFile& file, TextFiles& files, const char* name, size_t length) {
  file.error = 0;
  file.reason = 0;
  file.name.assign(name, length);
  file.line = file.column = 1;
  file.after_cr = false;
  file.detail.clear();
  file.identity = FileIdentity{};
  int handle = files.open_input(name, length, file.identity);
  if (handle < 0) {
    file.error = -handle;
    file.reason = files.failure_errno();
    // A null stream marks a file that did not open, and describe_input_failure goes by it. Peeking
    // needs a stream, so the caller checks error first.
    file.stream = nullptr;
    return;
  }
  if (length == 0) {
    // The shared stream is taken as it stands: bytes already buffered there are read next, and an
    // end already met stays.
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

int input_peek_filled(InputFile& file) {
  int byte = stream_peek(*file.stream);
  if (file.stream->error != 0 && file.error == 0) {
    file.error = file.stream->error;
    file.reason = file.stream->files->failure_errno();
  }
  return byte;
}

size_t input_take_token(InputFile& file, char* out, size_t room) {
  size_t taken = 0;
  // Each turn: a byte there (the buffer filled if need be) and it is one of the token's.
  while (taken < room && input_peek(file) > 32) {
    InputStream& stream = *file.stream;
    size_t next = stream.next;
    // The stretch stops at the end of the buffer or of the room, whichever is nearer: with 10
    // bytes buffered and room for 4, last is next + 4. A token that runs past the buffer goes on
    // in the next outer turn, after a refill.
    size_t last = stream.end - next < room - taken ? stream.end : next + (room - taken);
    // Eight bytes at a time while a word lies before `last` (copied whole: out has room for it):
    // (w - 0x21..) & ~w & 0x80.. marks the bytes below 33, exactly up to the first one marked,
    // counted from the word's first byte.
    while (last - next >= 8) {
      uint64_t word;
      std::memcpy(&word, stream.buffer + next, sizeof word);
      std::memcpy(out + taken, &word, sizeof word);
      // The count below takes the first byte as the lowest one, so a big-endian word is turned
      // round.
      if constexpr (std::endian::native == std::endian::big) {
        uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xFF) << (8 * (7 - i));
        word = swapped;
      }
      // For "1.5 2.75" the blank is byte 3: 0x20 - 0x21 borrows and sets bit 31, the lowest one
      // marked, and 31 / 8 gives 3 bytes to take. Bytes from 0x80 up are kept from being marked by
      // ~word.
      uint64_t marked = (word - 0x2121212121212121u) & ~word & 0x8080808080808080u;
      size_t bytes = marked == 0 ? 8 : static_cast<size_t>(std::countr_zero(marked)) / 8;
      taken += bytes;
      next += bytes;
      if (bytes < 8) break;
    }
    while (next < last && stream.buffer[next] > 32)
      out[taken++] = static_cast<char>(stream.buffer[next++]);
    // stream.next still holds the start of this stretch, so the column is moved before it is.
    file.column += static_cast<long>(next - stream.next);  // no line ends among them
    file.after_cr = false;
    stream.next = next;
  }
  return taken;
}

void input_advance(InputFile& file) {
  InputStream& stream = *file.stream;
  if (stream.next >= stream.end) return;
  unsigned char byte = stream.buffer[stream.next];
  if (byte == '\r' || (byte == '\n' && !file.after_cr)) {
    ++file.line;
    file.column = 1;
  } else if (byte != '\n') {
    ++file.column;
  }
  file.after_cr = byte == '\r';
  stream_advance(stream);
}

void input_close(InputFile& file) {
  if (file.stream == &file.own && file.own.handle >= 0) {
    int error = file.own.files->close(file.own.handle);
    file.own.handle = -1;
    if (error != 0 && file.error == 0) {
      file.error = error;
      file.reason = file.own.files->failure_errno();
    }
  }
  // From here describe_input_failure would say "cannot open", so a read failure is described
  // before the close.
  file.stream = nullptr;
}

void output_create(OutputFile& file, TextFiles& files, const char* name, size_t length,
                   const InputFile& input) {
  file.error = 0;
  file.reason = 0;
  file.name.assign(name, length);
  file.start = file.used = 0;
  int handle = files.create_output(name, length, input.identity);
  if (handle < 0) {
    file.error = -handle;
    file.reason = files.failure_errno();
    return;
  }
  // Set only on success: a null files means there is nothing to flush or close, here and in the
  // destructor.
  file.files = &files;
  file.handle = handle;
  file.created = true;
}

void output_flush(OutputFile& file) {
  if (file.files == nullptr) return;
  hand_over(file, TextFiles::DURING_RUN);
  // The cut comes after the buffered text is handed over, since it ends the file at the bytes
  // written so far.
  int error = file.files->cut(file.handle);
  if (error != 0 && file.error == 0) {
    file.error = error;
    file.reason = file.files->failure_errno();
  }
}

// A full buffer is handed over only when more text comes. With 16380 of 16384 bytes used, 10 more
// go in as 4, a hand-over, then 6.
void output_write(OutputFile& file, const char* bytes, size_t length) {
  if (file.discarding) return;
  while (length > 0) {
    if (file.used == file.capacity && file.files != nullptr)
      hand_over(file, TextFiles::DURING_RUN);
    size_t room = file.capacity - file.used;
    size_t piece = length < room ? length : room;
    std::memcpy(file.text + file.used, bytes, piece);
    file.used += piece;
    bytes += piece;
    length -= piece;
  }
}

// used does not move here; until output_wrote is called, the next call may give the same place
// again.
char* output_room(OutputFile& file, size_t length) {
  if (file.discarding) return file.text;
  if (file.capacity - file.used < length && file.files != nullptr)
    hand_over(file, TextFiles::DURING_RUN);
  return file.text + file.used;
}

void output_give_buffer(OutputFile& file, char* storage, size_t capacity) {
  file.text = storage;
  file.capacity = capacity;
}

void output_close(OutputFile& file) {
  if (file.files == nullptr) return;
  output_flush(file);
  int error = file.files->close(file.handle);
  if (error != 0 && file.error == 0) {
    file.error = error;
    file.reason = file.files->failure_errno();
  }
  // Keeps a second close and the destructor from using the handle again.
  file.files = nullptr;
  file.handle = TextFiles::NO_HANDLE;
}

void output_discard(OutputFile& file) {
  file.discarding = true;
  file.error = 0;
}

std::string shown_name(const InputFile& file) {
  return file.name.empty() ? tr("(standard input)") : from_outside(file.name);
}

std::string shown_name(const OutputFile& file) {
  return file.name.empty() ? tr("(standard output)") : from_outside(file.name);
}

namespace {
// The system's reasons a run meets most, for a C library that has them in English only (Windows,
// a Linux without its translations): taken where its text is this one, so that the English stays
// the system's own bytes.
struct SystemReason {
  int error;
  const char* english;
};
constexpr SystemReason SYSTEM_REASONS[] = {
    {ENOENT, marked("No such file or directory")},
    {EACCES, marked("Permission denied")},
    {EPERM, marked("Operation not permitted")},
    {ENOTDIR, marked("Not a directory")},
    {EISDIR, marked("Is a directory")},
    {ENOSPC, marked("No space left on device")},
    {EIO, marked("Input/output error")},
    {EMFILE, marked("Too many open files")},
    {EROFS, marked("Read-only file system")},
    {ENXIO, marked("No such device or address")},
    {EEXIST, marked("File exists")},
    {EFBIG, marked("File too large")},
    {ENAMETOOLONG, marked("File name too long")},
    {EBUSY, marked("Device or resource busy")},
};
}  // namespace

// The two reasons beyond errno are answered first, as strerror has no text for them. A system text
// that differs from the English one, such as one already translated, is returned unchanged.
std::string reason_text(int reason) {
  if (reason == REASON_OPEN_ELSEWHERE) return tr("another program has it open");
  if (reason == REASON_READ_ONLY) return tr("it is read-only");
  const char* system = std::strerror(reason);
  for (const SystemReason& known : SYSTEM_REASONS)
    if (known.error == reason && std::strcmp(system, known.english) == 0) return tr(known.english);
  return system;
}

namespace {
// The system's reason is the more exact and goes first; the run's own number serves when none is
// known, so reason 0 with error 101 gives "No space left on device".
std::string failure_text(int reason, int error) {
  if (reason != 0) return reason_text(reason);
  switch (error) {
    case RUNTIME_FILE_NOT_FOUND: return tr("No such file or directory");
    case RUNTIME_PATH_NOT_FOUND: return tr("No such directory");
    case RUNTIME_TOO_MANY_OPEN_FILES: return tr("Too many open files");
    case RUNTIME_ACCESS_DENIED: return tr("Permission denied");
    case RUNTIME_DISK_READ: return tr("Input/output error");
    case RUNTIME_DISK_WRITE: return tr("No space left on device");
    default: return tr("failed");
  }
}
}  // namespace

std::string describe_input_failure(const InputFile& file) {
  const char* pattern = file.stream == nullptr ? tr("cannot open '%s': %s") : tr("cannot read '%s': %s");
  return filled(pattern, {shown_name(file), failure_text(file.reason, file.error)});
}

std::string describe_output_failure(const OutputFile& file) {
  const char* pattern = file.created ? tr("cannot write '%s': %s") : tr("cannot create '%s': %s");
  return filled(pattern, {shown_name(file), failure_text(file.reason, file.error)});
}

// Calls hand_over directly, not output_flush, because a DURING_RUN write may end the run from
// inside a destructor. After a termination signal it does not wait on a stalled output.
OutputFile::~OutputFile() {
  if (files == nullptr) return;
  hand_over(*this, termination_signal() == 0 ? TextFiles::AT_END : TextFiles::AT_END_NO_WAIT);
  files->close(handle);
}
