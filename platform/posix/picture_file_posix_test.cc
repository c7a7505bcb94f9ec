/*
 * Runs write_picture_file against real folders, links and FIFOs made for the occasion, and
 * write_png_picture against a FIFO whose reader leaves early. A test typically puts a known state
 * on the disk, makes the call, then compares the errno returned, the bytes and the sorted list of
 * names, so that a temporary file left behind shows up as an extra name. Some tests change the
 * umask or the action of SIGPIPE, which belong to the whole process, and put them back; they must
 * not run beside others in threads of one process.
 */
#include "platform/picture_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/png_file.h"
#include "platform/raster.h"

namespace {
namespace fs = std::filesystem;

// A new empty folder for one test, removed with all it holds.
struct Folder {
  std::string path;
  Folder() {
    // mkdtemp writes the real name over the six X in place, so the pattern has to be a writable
    // string.
    std::string pattern = (fs::temp_directory_path() / "spline-picture-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    // A folder left without write permission would keep remove_all from unlinking its entries.
    // Errors go into ignored because a destructor must not throw.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // Names that begin with a dot are listed too, which is how a leftover temporary file would be
  // seen. The iterator's order is unspecified, hence the sort.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(path))
      result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }
};

// A file that cannot be opened reads as an empty string, so only names() tells a missing file from
// an empty one.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// when the next call looks at it.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A writer that puts the text into the stream and reports success.
std::function<bool(std::FILE*)> writing(const std::string& text) {
  // The text is captured by value, since the returned function outlives the argument. An empty
  // text counts as success: 0 items written equals size 0.
  return [text](std::FILE* file) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  };
}

// Gives 0 when the file is not there.
mode_t mode_of(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(PictureFile, ReplacesAFileOnlyWithTheWholePicture) {
  Folder folder;
  std::string path = folder / "plot.png";
  write_bytes(path, "old picture");
  ASSERT_EQ(write_picture_file(path, writing("new picture")), 0);
  EXPECT_EQ(read_bytes(path), "new picture");
  // A writer that succeeds without a byte still makes a file.
  ASSERT_EQ(write_picture_file(folder / "fresh.png", writing("")), 0);
  EXPECT_EQ(read_bytes(folder / "fresh.png"), "");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"fresh.png", "plot.png"}));
}

// Each failure leaves the folder as it was: the old file with its bytes and nothing beside it.
TEST(PictureFile, AFailedWriteLeavesTheOldFileAndNothingElse) {
  struct Case {
    const char* what;
    std::function<bool(std::FILE*)> write;
    int expected;
  };
  // A writer that returns false and leaves no errno is reported as EIO; one that sets errno gets
  // that value back.
  const Case cases[] = {
      {"writer fails at once", [](std::FILE*) { return false; }, EIO},
      {"writer fails halfway",
       [](std::FILE* file) {
         std::fputs("half a picture", file);
         return false;
       },
       EIO},
      {"writer fails with its errno",
       [](std::FILE*) {
         errno = ENOSPC;
         return false;
       },
       ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    std::string path = folder / "plot.png";
    write_bytes(path, "old picture");
    EXPECT_EQ(write_picture_file(path, c.write), c.expected);
    EXPECT_EQ(read_bytes(path), "old picture");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"plot.png"});
  }
}

// The descriptor that the iteration itself opens is counted as well, alike in each call, so only
// the difference between two counts means something.
size_t open_descriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST(PictureFile, AWriterThatThrowsLeavesTheOldFileAndNothingElse) {
  Folder folder;
  // Taken before the call: the temporary file's descriptor must be closed while the exception
  // unwinds, not only on the ordinary returns.
  const size_t descriptors = open_descriptors();
  std::string path = folder / "plot.png";
  write_bytes(path, "old picture");
  EXPECT_THROW(write_picture_file(path,
                                  [](std::FILE* file) -> bool {
                                    std::fputs("half", file);
                                    throw std::bad_alloc();
                                  }),
               std::bad_alloc);
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_EQ(read_bytes(path), "old picture");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plot.png"});
}

TEST(PictureFile, NamesThatCannotTakeAPictureGiveTheirErrnoAndCreateNothing) {
  Folder folder;
  write_bytes(folder / "plain", "a file, not a folder");
  fs::create_directory(folder / "sub");
  // The link names itself, so following it never ends at a file.
  fs::create_symlink("loop", folder / "loop");
  struct Case {
    std::string path;
    int expected;
  };
  // A path that ends in a slash is refused for its empty last name, which is why "missing/" gives
  // EISDIR and not ENOENT. The name of 256 bytes is one over the limit for a name in a folder.
  const Case cases[] = {
      {"", ENOENT},
      {folder / "missing/plot.png", ENOENT},
      {folder / "plain/plot.png", ENOTDIR},
      {folder / "sub", EISDIR},
      {folder / "sub/", EISDIR},
      {folder / "missing/", EISDIR},
      {folder / "loop", ELOOP},
      {folder / std::string(256, 'n'), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The writer must not run at all: these names are refused before any picture is made.
    int calls = 0;
    EXPECT_EQ(write_picture_file(c.path,
                                 [&](std::FILE*) {
                                   ++calls;
                                   return true;
                                 }),
              c.expected);
    EXPECT_EQ(calls, 0);
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"loop", "plain", "sub"}));
  EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

TEST(PictureFile, AFolderThatCannotBeWrittenGivesEaccesAndKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  Folder folder;
  std::string path = folder / "plot.png";
  write_bytes(path, "old picture");
  // Mode 0555 forbids new names in the folder while the old file itself stays writable, so EACCES
  // shows that the picture goes through a new file beside it.
  chmod(folder.path.c_str(), 0555);
  EXPECT_EQ(write_picture_file(path, writing("new picture")), EACCES);
  chmod(folder.path.c_str(), 0755);
  EXPECT_EQ(read_bytes(path), "old picture");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plot.png"});
}

TEST(PictureFile, ALongNameStillFindsARoomForTheNewFile) {
  Folder folder;
  // The longest name allowed. The temporary name cuts it to 247 bytes, and the leading dot and the
  // seven bytes of suffix bring it to 255 again.
  std::string path = folder / std::string(255, 'n');
  ASSERT_EQ(write_picture_file(path, writing("picture")), 0);
  EXPECT_EQ(read_bytes(path), "picture");
  EXPECT_EQ(folder.names().size(), 1u);
}

TEST(PictureFile, ANewNameGetsWhatTheUmaskLeavesOfReadAndWriteForAll) {
  const mode_t saved = umask(022);
  struct Case {
    mode_t mask, expected;
  };
  // The expected mode is 0666 without the mask's bits: 0666 & ~0277 is 0400, a file its owner can
  // only read, yet still written through the descriptor already open.
  for (Case c : {Case{022, 0644}, Case{077, 0600}, Case{0, 0666}, Case{0277, 0400}}) {
    SCOPED_TRACE(c.mask);
    // Made before the case's mask is set: under 0277 the folder itself would lack write
    // permission, and a user other than root could create nothing in it.
    Folder folder;
    umask(c.mask);
    EXPECT_EQ(write_picture_file(folder / "fresh.png", writing("new")), 0);
    // umask returns the mask it replaces, so this both checks the case's mask and restores 022 for
    // the next folder.
    EXPECT_EQ(umask(022), c.mask);  // read, not changed
    EXPECT_EQ(mode_of(folder / "fresh.png"), c.expected);
  }
  umask(saved);
}

// The new file takes the place of the old one with its mode, whatever the umask, and (for root,
// who can give them) its owner and group. A hard link keeps the old file and its bytes.
TEST(PictureFile, AReplacedFileGivesTheNewOneItsModeOwnerAndGroup) {
  // A mask this strict would turn 0644 into 0600 if the new file's mode came from the umask
  // instead of the old file.
  const mode_t saved = umask(077);
  const bool root = geteuid() == 0;
  // Root uses ids unlike its own, so that an owner copied from the old file differs from the one a
  // new file gets by default. Other users can only be tested with their own.
  const uid_t owner = root ? 4321 : geteuid();
  const gid_t group = root ? 8765 : getegid();
  // The read-only 0444 works as well, because rename needs write permission on the folder and not
  // on the file replaced.
  for (mode_t mode : {0600, 0640, 0644, 0444, 0755, 0666}) {
    SCOPED_TRACE(mode);
    Folder folder;
    std::string path = folder / "plot.png";
    write_bytes(path, "old picture");
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    fs::create_hard_link(path, folder / "hard.png");
    fs::create_symlink("plot.png", folder / "link.png");
    ASSERT_EQ(write_picture_file(folder / "link.png", writing("new picture")), 0);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(read_bytes(path), "new picture");
    EXPECT_EQ(read_bytes(folder / "hard.png"), "old picture");
    EXPECT_EQ(mode_of(folder / "hard.png"), mode);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"hard.png", "link.png", "plot.png"}));
  }
  umask(saved);
}

TEST(PictureFile, ALinkIsFollowedToTheFileItNames) {
  Folder folder;
  fs::create_directory(folder / "pictures");
  write_bytes(folder / "pictures/plot.png", "old picture");
  // A relative link is resolved from the folder that holds it, not from the working directory.
  fs::create_symlink("pictures/plot.png", folder / "link.png");
  fs::create_symlink("link.png", folder / "link-to-link.png");
  // This link names a file that does not exist yet; writing through it must create the file in
  // pictures and keep the link.
  fs::create_symlink("pictures/later.png", folder / "dangling.png");

  ASSERT_EQ(write_picture_file(folder / "link-to-link.png", writing("new picture")), 0);
  EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
  EXPECT_TRUE(fs::is_symlink(folder / "link-to-link.png"));
  EXPECT_EQ(read_bytes(folder / "pictures/plot.png"), "new picture");

  ASSERT_EQ(write_picture_file(folder / "dangling.png", writing("later")), 0);
  EXPECT_TRUE(fs::is_symlink(folder / "dangling.png"));
  EXPECT_EQ(read_bytes(folder / "pictures/later.png"), "later");
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"dangling.png", "link-to-link.png", "link.png", "pictures"}));
}

// SIGPIPE ignored while it lives: a write to a FIFO whose reader has left fails with EPIPE.
struct PipeSignalIgnored {
  struct sigaction saved {};
  PipeSignalIgnored() {
    struct sigaction ignore {};
    // The default action of SIGPIPE would end the test process before the write could return
    // EPIPE.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
  }
  ~PipeSignalIgnored() { sigaction(SIGPIPE, &saved, nullptr); }
};

// What is not a regular file (a FIFO here, a device alike) is written into, never replaced.
// The tests keep to FIFOs of their own: a fault here must not be able to replace a device.
TEST(PictureFile, AFifoIsWrittenInPlace) {
  Folder folder;
  std::string fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(write_picture_file(fifo, writing("picture")), ENXIO);  // no reader: no wait
  // O_NONBLOCK lets the reading end open before there is a writer; a blocking open would wait for
  // good, as the writer comes later on this same thread.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(write_picture_file(fifo, writing("picture")), 0);
  char bytes[16];
  EXPECT_EQ(read(reader, bytes, sizeof bytes), 7);
  EXPECT_EQ(std::string(bytes, 7), "picture");
  {
    // The bytes leave the stream when it is flushed, after the reader has gone: found there.
    PipeSignalIgnored ignored;
    EXPECT_EQ(write_picture_file(fifo,
                                 [&](std::FILE* file) {
                                   // Closed inside the writer, when the FIFO has been opened
                                   // already: closed any earlier, the open would fail with ENXIO
                                   // instead.
                                   close(reader);
                                   return std::fputs("picture", file) >= 0;
                                 }),
              EPIPE);
  }
  struct stat info;
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(folder.names(), std::vector<std::string>{"fifo"});
}

// libpng's own write fails (a picture of noise is far more than a FIFO holds, and its reader
// leaves after one byte): the errno comes back, nothing is said, and no file is made. The
// pictures read back and the pictures refused before libpng writes: png_file_test.cc.
TEST(PngPicture, LibpngsOwnFailedWriteGivesItsErrnoAndSaysNothing) {
  Folder folder;
  std::vector<uint8_t> noise(640 * 480);
  unsigned state = 1;
  // The top four bits of a 32-bit state give indices 0 to 15. Even at four bits a pixel the noise
  // takes 153,600 bytes, while a Linux pipe holds 65,536 by default.
  for (uint8_t& pixel : noise) pixel = (state = state * 1103515245u + 12345u) >> 28;
  std::string fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The reader needs its own thread, because the write below blocks once the FIFO is full and goes
  // on only when the reader leaves.
  std::thread leaving([reader] {
    pollfd ready{reader, POLLIN, 0};
    // Waits up to ten seconds for the first bytes; the descriptor does not block, so a read made
    // at once could find nothing.
    poll(&ready, 1, 10000);
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 1);
    close(reader);
  });
  PipeSignalIgnored ignored;
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_png_picture(fifo, noise.data(), 640, 480, STANDARD_PALETTE), EPIPE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  leaving.join();
  EXPECT_EQ(folder.names(), std::vector<std::string>{"fifo"});
}
}  // namespace
