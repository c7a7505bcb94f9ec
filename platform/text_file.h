// Text files of the run: the device that opens, reads, writes and closes files by name (the file
// system with the standard streams, or files in memory), and the buffered files over it. Failures
// are kept as error numbers (0 when none) for the check after each operation: 2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 100 read error, 101 write fell short.
// A noted termination signal or Ctrl-Break ends the run wherever a file waits or is refilled.
#pragma once

#include <cstddef>
#include <string>

// What tells two names of one file apart from two files.
struct FileIdentity {
  bool known = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

class TextFiles;

// Reasons of a failure that no errno names, kept where an errno is (failure_errno(), the result of
// a picture's write), beyond every errno: another program has the file open (Windows' sharing and
// lock violations); a read-only file that a picture would replace (Windows, which refuses to
// replace one).
constexpr int REASON_OPEN_ELSEWHERE = 0x10001;
constexpr int REASON_READ_ONLY = 0x10002;
// What a person reads of an errno or one of these reasons.
std::string reason_text(int reason);

// A buffered byte stream read from a device's handle. (The buffers of the files come last: a file
// made touches one page of memory, its buffer only as much of it as is used.)
struct InputStream {
  TextFiles* files = nullptr;
  int handle = -1;
  size_t next = 0;
  size_t end = 0;
  bool ended = false;
  int error = 0;
  unsigned char buffer[65536];
};

// The next byte without consuming it; -1 at the end of the stream (or after a read error).
int stream_peek(InputStream& stream);
void stream_advance(InputStream& stream);
// True when a byte (or the end) can be taken without waiting.
bool stream_ready(InputStream& stream);

// The device. Names reach the file system byte for byte; handles are the device's own.
class TextFiles {
 public:
  virtual ~TextFiles() = default;
  // The standard input, shared by a console that reads its lines there and an input file of
  // empty name.
  virtual InputStream& standard_input() = 0;
  // Opens a file for reading (empty name: the standard input, whose identity is filled in and
  // whose handle is returned): a handle, or -(error number).
  virtual int open_input(const char* name, size_t length, FileIdentity& identity) = 0;
  // Creates or replaces a file for writing (empty name: the standard output): a handle, or
  // -(error number); what the file held before is gone by the cut or the close at the latest. A
  // file with the identity of `input` is refused with 5 before any of it changes.
  virtual int create_output(const char* name, size_t length, const FileIdentity& input) = 0;
  // Up to size bytes: the count, 0 at the end, -(error number).
  virtual long read(int handle, unsigned char* buffer, size_t size) = 0;
  // How a write may wait: DURING_RUN waits, and a noted request ends the run there; AT_END waits
  // but never ends the run (a request noted during the wait gives up); AT_END_NO_WAIT gives up
  // at once where the output would wait.
  enum WriteMode { DURING_RUN, AT_END, AT_END_NO_WAIT };
  // Some of the bytes: the count (> 0), or -(error number).
  virtual long write(int handle, const char* bytes, size_t size, WriteMode mode) = 0;
  // A message on the standard output (1) or standard error (2) at the end of a run: written whole
  // where it can be, never an end of the run.
  virtual void write_message(int stream, const char* text, size_t length) = 0;
  // True when a read of the handle would not wait.
  virtual bool can_read_now(int handle) = 0;
  // Ends the file after the bytes written to it so far, so that nothing it held before lies
  // beyond them: 0 or the error number. A device that empties a file when it creates it has
  // nothing to do; close does the same before it closes.
  virtual int cut(int handle) {
    (void)handle;
    return 0;
  }
  // 0 or the error number; the standard streams stay open.
  virtual int close(int handle) = 0;
  // True when the two names denote one file, however spelled (for a name that does not exist
  // yet: the same place in the same folder).
  virtual bool same_file(const std::string& a, const std::string& b) = 0;
  // True when the name (empty: the standard input) denotes the regular file that the standard
  // input (0) or output (1) is.
  virtual bool is_standard_stream(const std::string& name, int stream) = 0;
  // True when the standard output is a terminal whose text is UTF-8 with LF, as the command line's
  // report there is: a report the dialogue sends there is shown so, not in its file's bytes. (A
  // Windows console converts the report's own bytes itself: false there.)
  virtual bool standard_output_shows_utf8() { return false; }
  // The system's errno of the last failure (for the message a person reads), 0 when unknown.
  virtual int failure_errno() const = 0;
  // A handle that was never opened by open_input or create_output.
  static constexpr int NO_HANDLE = -1;
};

struct InputFile {
  InputStream* stream = nullptr;  // own, or the device's standard input
  FileIdentity identity;
  int error = 0;
  int reason = 0;    // the system's errno behind error, 0 when none
  std::string name;  // as given to the device; empty for the standard input
  // Where the next byte stands: lines end at LF, CR LF or a lone CR; columns count bytes from 1.
  long line = 1;
  long column = 1;
  bool after_cr = false;
  // What a reader found wrong, for a person, with where it stands ("3:5: '1,5' is not a number").
  std::string detail;
  InputStream own;
  // cppcheck-suppress uninitMemberVar ; own's buffer is read only in [next, end)
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();  // closes a file still open
};

// Opens for reading on the device; an empty name is the standard input.
void input_open(InputFile& file, TextFiles& files, const char* name, size_t length);
// -1 at the end; a read error is kept in file.error. A byte in the buffer comes without a call
// (no read has failed while one is there: a failed read ends the stream with its buffer spent).
int input_peek_filled(InputFile& file);
inline int input_peek(InputFile& file) {
  const InputStream& stream = *file.stream;
  if (stream.next < stream.end) return stream.buffer[stream.next];
  return input_peek_filled(file);
}
void input_advance(InputFile& file);
// Takes the bytes above 32 that come next (a token's), at most `room`, into out, as input_peek and
// input_advance byte by byte would, and returns how many; fewer than room when a blank, a
// control byte or the end (or an error) comes next.
size_t input_take_token(InputFile& file, char* out, size_t room);
void input_close(InputFile& file);

struct OutputFile {
  TextFiles* files = nullptr;
  int handle = TextFiles::NO_HANDLE;
  bool created = false;     // create succeeded (a later failure is one of writing)
  bool discarding = false;  // a report nobody asked for: written text is dropped
  bool utf8 = false;        // the report's lines in UTF-8 with LF (else code page 866 with CR LF)
  int reason = 0;           // the system's errno behind error, 0 when none
  std::string name;         // as given to the device; empty for the standard output
  size_t start = 0;  // the bytes [start, used) of text are not yet handed to the device
  size_t used = 0;
  int error = 0;
  // Where the text waits: the file's own buffer (a report's: its size decides where in the
  // report a full disk is met), or a larger one its owner gave it (output_give_buffer).
  char* text = buffer;
  size_t capacity = sizeof buffer;
  char buffer[16384];
  // cppcheck-suppress uninitMemberVar ; the buffer is read only in [start, used)
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // On every path: what was written is handed to the device (without waiting on an output that
  // stalled when the run ends by a signal), then the file is closed.
  ~OutputFile();
};

// Creates (or empties) for writing; an empty name is the standard output. A name that denotes the
// open input file itself is refused with error 5 before anything is emptied.
void output_create(OutputFile& file, TextFiles& files, const char* name, size_t length,
                   const InputFile& input);
void output_write(OutputFile& file, const char* bytes, size_t length);
// The text of file waits in storage (capacity bytes, kept by the caller while the file is open)
// instead of its own buffer, before anything is written: fewer, larger writes for a long output.
void output_give_buffer(OutputFile& file, char* storage, size_t capacity);
// Writing in place: room for up to `length` bytes (at most the buffer's size) where the next
// text goes, the text before it handed to the device first when the buffer lacks the room; then
// output_wrote says how many of them were written. (A file that discards gives its buffer as
// scratch and keeps nothing.)
char* output_room(OutputFile& file, size_t length);
inline void output_wrote(OutputFile& file, size_t length) {
  if (!file.discarding) file.used += length;
}
// Hands the buffered text to the device, and the file holds the text written so far and nothing
// after it (none of what a replaced file held before).
void output_flush(OutputFile& file);
void output_close(OutputFile& file);
// Makes file a report that drops all it is given (never fails).
void output_discard(OutputFile& file);

// What a person reads about a failed file: "cannot open 'nodes.dat': No such file or directory".
std::string describe_input_failure(const InputFile& file);
std::string describe_output_failure(const OutputFile& file);
// The name of a file for messages: the name marked as from outside (platform/messages.h), or
// "(standard input)" / "(standard output)".
std::string shown_name(const InputFile& file);
std::string shown_name(const OutputFile& file);
