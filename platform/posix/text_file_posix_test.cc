// The buffered files over both realizations of the device: what reaches the device on every path,
// the input data file protected from its own results, and requests noted while a file waits.
#include "platform/text_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>

#include "platform/last_nets.h"
#include "platform/run_end.h"
#include "platform/text_file_memory.h"
#include "platform/posix/text_file_posix.h"
#include "tests/test_support.h"

namespace {
std::string read_all(InputFile& file) {
  std::string bytes;
  for (int byte = input_peek(file); byte >= 0; byte = input_peek(file)) {
    bytes += static_cast<char>(byte);
    input_advance(file);
  }
  return bytes;
}

// input_take_token takes what input_peek and input_advance byte by byte take: random tokens of
// every byte above 32 (those above 127 among them) and of lengths around the word of eight
// bytes, at random room, between runs of every byte up to 32, over several refills of the
// buffer (tokens across its end); the same bytes, line and column after each.
TEST(TextFiles, ATokenIsTakenAsByteByByteReadingTakesIt) {
  std::mt19937_64 random(6151);
  std::string bytes;
  while (bytes.size() < 5 * 4096) {
    size_t length = 1 + random() % 20;
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(33 + random() % 223);
    size_t blanks = 1 + random() % 3;
    for (size_t i = 0; i < blanks; ++i) bytes += static_cast<char>(random() % 33);
  }
  MemoryTextFiles files;
  files.add_file("tokens", bytes);
  InputFile taken;
  InputFile stepped;
  input_open(taken, files, "tokens", 6);
  input_open(stepped, files, "tokens", 6);
  int tokens = 0;
  for (;;) {
    for (int next = input_peek(taken); next >= 0 && next <= 32; next = input_peek(taken))
      input_advance(taken);
    for (int next = input_peek(stepped); next >= 0 && next <= 32; next = input_peek(stepped))
      input_advance(stepped);
    if (input_peek(taken) < 0) break;
    size_t room = 1 + random() % 24;
    char out[24];
    size_t length = input_take_token(taken, out, room);
    std::string expected;
    for (int next = input_peek(stepped); next > 32 && expected.size() < room; next = input_peek(stepped)) {
      expected += static_cast<char>(next);
      input_advance(stepped);
    }
    ASSERT_EQ(std::string(out, length), expected) << "token " << tokens;
    ASSERT_EQ(taken.line, stepped.line) << "token " << tokens;
    ASSERT_EQ(taken.column, stepped.column) << "token " << tokens;
    ++tokens;
  }
  EXPECT_LT(input_peek(stepped), 0);
  EXPECT_GT(tokens, 1500);
  input_close(taken);
  input_close(stepped);
}

// Text written in place goes out in order with the text written before it: where the buffer
// lacks the room asked for, what it holds is handed over first (whole lines stay whole).
TEST(TextFiles, TextWrittenInPlaceFollowsTheTextBefore) {
  // In the file's own buffer, and in a small one given to it (handed over many times).
  for (bool given : {false, true}) {
    SCOPED_TRACE(given ? "a buffer of 300 bytes given" : "the file's own buffer");
    MemoryTextFiles files;
    InputFile none;
    OutputFile results;
    char storage[300];
    if (given) output_give_buffer(results, storage, sizeof storage);
    output_create(results, files, "out", 3, none);
    std::string expected;
    std::mt19937_64 random(17);
    for (int i = 0; i < 3000; ++i) {
      std::string text(1 + random() % 40, static_cast<char>('a' + i % 26));
      if (i % 2 == 0) {
        output_write(results, text.data(), text.size());
      } else {
        char* place = output_room(results, 200);
        std::copy(text.begin(), text.end(), place);
        output_wrote(results, text.size());
      }
      expected += text;
    }
    output_close(results);
    EXPECT_EQ(results.error, 0);
    EXPECT_EQ(*files.file("out"), expected);
  }
}

// One file however its names are spelled: the answer the input, results, points and picture checks
// get. A name not there yet is the same as another that leads to the same place in one folder.
TEST(SystemTextFiles, OneFileHoweverTheNamesAreSpelled) {
  std::string folder = testing::TempDir() + "spline_names_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  ASSERT_EQ(mkdir((folder + "/a").c_str(), 0700), 0);
  write_bytes(folder + "/a/b", "one");
  write_bytes(folder + "/a/c", "one");
  ASSERT_EQ(symlink("a/b", (folder + "/link").c_str()), 0);
  ASSERT_EQ(link((folder + "/a/b").c_str(), (folder + "/hard").c_str()), 0);
  ASSERT_EQ(symlink("a/missing", (folder + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", (folder + "/loop").c_str()), 0);
  struct Case {
    std::string first, second;
    bool same;
  };
  const std::string f = folder + "/";
  const Case cases[] = {
      {f + "a/b", f + "a/b", true},
      {f + "a/b", f + "a/./b", true},
      {f + "a/b", f + "a/../a//b", true},
      {f + "a/b", f + "link", true},
      {f + "link", f + "hard", true},
      {f + "a", f + "a/.", true},
      {f + "a/b", f + "a/c", false},  // the same bytes, another file
      {f + "a/b", f + "a", false},
      {f + "a/missing", f + "a/../a/missing", true},  // one place, no file yet
      {f + "dangling", f + "a/missing", true},        // where the link leads
      {f + "a/b", f + "a/missing", false},
      {f + "a/missing", f + "a/other", false},
      {f + "loop", f + "loop", false},  // a name that cannot be followed is no place
      {f + "no-folder/x", f + "no-folder/x", false},
  };
  SystemTextFiles files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " and " + c.second);
    EXPECT_EQ(files.same_file(c.first, c.second), c.same);
    EXPECT_EQ(files.same_file(c.second, c.first), c.same);
  }
  for (const char* name : {"a/b", "a/c", "hard", "link", "dangling", "loop"})
    unlink((f + name).c_str());
  rmdir((f + "a").c_str());
  rmdir(folder.c_str());
}

TEST(TextFiles, MemoryFilesReadWriteAndRefuse) {
  MemoryTextFiles files("typed\r\n");
  files.add_file("nodes", "1 2\r\n");

  InputFile input;
  input_open(input, files, "nodes", 5);
  ASSERT_EQ(input.error, 0);
  EXPECT_EQ(read_all(input), "1 2\r\n");

  OutputFile same;  // the results under the input's own name: refused, the nodes intact
  output_create(same, files, "nodes", 5, input);
  EXPECT_EQ(same.error, RUNTIME_ACCESS_DENIED);
  EXPECT_EQ(*files.file("nodes"), "1 2\r\n");

  InputFile missing;
  input_open(missing, files, "none", 4);
  EXPECT_EQ(missing.error, RUNTIME_FILE_NOT_FOUND);

  InputFile typed;  // an empty name is the standard input
  input_open(typed, files, "", 0);
  EXPECT_EQ(read_all(typed), "typed\r\n");

  {
    OutputFile results;
    output_create(results, files, "", 0, input);  // the standard output
    output_write(results, "row\r\n", 5);
    EXPECT_EQ(files.standard_output(), "") << "buffered until flushed";
  }  // a results file never closed still hands its text over
  EXPECT_EQ(files.standard_output(), "row\r\n");
  input_close(input);
  EXPECT_EQ(files.open_handles(), 0);
}

TEST(TextFiles, AFullDeviceIsAWriteErrorWithTheTextBeforeItKept) {
  MemoryTextFiles files;
  files.set_capacity(6);
  OutputFile results;
  InputFile none;
  output_create(results, files, "results", 7, none);
  output_write(results, "first\r\nsecond\r\n", 15);
  output_flush(results);
  EXPECT_EQ(results.error, RUNTIME_DISK_WRITE);
  EXPECT_EQ(*files.file("results"), "first\r");
}

// A termination signal noted while the run reads an endless stream ends the run at the next
// refill of the buffer, with 128 + the signal's number.
TEST(TextFiles, ANotedTerminationEndsTheRunAtTheNextRefill) {
  install_last_nets();
  constexpr size_t MORE_THAN_A_BUFFER = 2 * sizeof(InputStream::buffer) + 1;
  MemoryTextFiles files(std::string(MORE_THAN_A_BUFFER, ' '));
  InputStream& in = files.standard_input();
  EXPECT_EQ(stream_peek(in), ' ');
  raise(SIGTERM);  // noted by the handler
  RunEnd end{};
  RUN_END_OF(
      for (size_t i = 0; i < MORE_THAN_A_BUFFER; ++i) {
        stream_peek(in);
        stream_advance(in);
      },
      end);
  EXPECT_EQ(end.kind, RunEnd::SIGNAL);
  EXPECT_EQ(end.exit_code, 128 + SIGTERM);
  forget_noted_requests();
}

// At the end of a run by a signal, a results file on an output that does not drain (a pipe nobody
// reads) gives up what it cannot hand over instead of waiting for ever.
TEST(TextFiles, AtTheEndOfARunByASignalAStalledOutputIsNotWaitedFor) {
  install_last_nets();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  char block[4096] = {};
  while (write(ends[1], block, sizeof block) > 0) {
  }
  fcntl(ends[1], F_SETFL, 0);  // full, and writes wait again
  std::string name = "/dev/fd/" + std::to_string(ends[1]);
  {
    OutputFile results;
    InputFile none;
    output_create(results, test_files(), name.data(), name.size(), none);
    ASSERT_EQ(results.error, 0);
    output_write(results, "row\r\n", 5);
    raise(SIGTERM);
  }  // returns: nothing could be handed over
  forget_noted_requests();
  close(ends[0]);
  close(ends[1]);
}
}  // namespace
