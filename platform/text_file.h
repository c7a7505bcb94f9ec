// Files of the operating system for the run: a buffered input stream read byte by byte and a
// buffered output file. Failures are kept as error numbers (0 when none) for the caller's check:
// 2 file not found, 3 path not found, 4 too many open files, 5 access denied, 101 write fell short.
#pragma once

#include <cstddef>
#include <sys/types.h>

struct InputStream {
  int fd = -1;
  unsigned char buffer[4096];
  size_t next = 0;
  size_t end = 0;
  bool ended = false;
  int error = 0;
  bool break_ends_wait = false;  // set while a console waits on this stream for a line or key
};

// The process's standard input, shared by the headless console and an input file of empty name.
InputStream& standard_input_stream();

// The next byte without consuming it; -1 at the end of the stream (or after a read error).
int stream_peek(InputStream& stream);
void stream_advance(InputStream& stream);

struct InputFile {
  InputStream own;
  InputStream* stream = nullptr;
  dev_t device = 0;
  ino_t inode = 0;
  bool identified = false;
  int error = 0;
};

// Opens for reading; an empty name is the standard input. The name is code page 866 text.
void input_open(InputFile& file, const char* name, size_t length);
int input_peek(InputFile& file);  // -1 at the end; a read error is kept in file.error
void input_advance(InputFile& file);
void input_close(InputFile& file);

struct OutputFile {
  int fd = -1;
  bool registered = false;
  char buffer[16384];
  size_t used = 0;
  int error = 0;
};

// Creates (or empties) for writing; an empty name is the standard output. A name that denotes the
// open input file itself is refused with error 5 before anything is truncated.
void output_create(OutputFile& file, const char* name, size_t length, const InputFile& input);
void output_write(OutputFile& file, const char* bytes, size_t length);
void output_flush(OutputFile& file);  // hands the buffered text to the system
void output_close(OutputFile& file);

// Used on every exit: hands the text of every open output file to the system.
void flush_all_output_files();

// The run's error number for an errno of open or create (path is the UTF-8 name that failed).
int error_number_for(int errno_value, const char* path);
