// Picture files on Windows (run under wine by CTest): a new file beside the picture moved onto it
// with MoveFileExW once whole, never a half picture, no new file left behind, the bytes as
// written, UTF-8 names as UTF-16.
#include "platform/picture_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/windows/text_file_windows.h"
#include "tests/test_support.h"

namespace {
// A fresh folder for one test. The path ends in a backslash, so operator/ and wide_path only have
// to append a name.
struct Folder {
  std::string path;
  Folder() : path(make_temp_path()) {
    // make_temp_path leaves a file at the unique name, and CreateDirectoryA fails on a name that
    // is taken, so the file goes first.
    remove_file(path);
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    path += "\\";
  }
  ~Folder() {
    for (const std::wstring& name : names()) {
      std::wstring wide = wide_path(name);
      // DeleteFileW fails on a folder, so a subfolder falls to RemoveDirectoryW, which takes only
      // an empty one: a test may nest folders one level deep.
      if (!DeleteFileW(wide.c_str())) RemoveDirectoryW(wide.c_str());
    }
    // This has to come after the loop, since a folder with anything left in it is not removed.
    RemoveDirectoryW(wide_path(L"").c_str());
  }
  std::string operator/(const std::string& name) const { return path + name; }
  std::wstring wide_path(const std::wstring& name) const {
    std::wstring wide;
    utf16_name(path, wide);
    return wide + name;
  }
  // The names in the folder, sorted.
  std::vector<std::wstring> names() const {
    std::vector<std::wstring> found_names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide_path(L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return found_names;
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") found_names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search gives names in the file system's order, so they are sorted for comparison with a
    // written-out list.
    std::sort(found_names.begin(), found_names.end());
    return found_names;
  }
};

// The lambda holds its own copy of the bytes, since the string made from a literal is gone before
// the callback has finished its use. A short fwrite gives false, which is how a writer reports
// failure.
std::function<bool(std::FILE*)> writes(const std::string& bytes) {
  return [bytes](std::FILE* file) { return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); };
}

TEST(WindowsPictureFile, ANewPictureHasItsBytesAndNothingElseIsLeft) {
  Folder folder;
  // A text mode stream would put a CR before each of the three LFs, making the file three bytes
  // longer.
  const std::string bytes = "\x89PNG\r\n\x1a\n and LF\n alone";
  EXPECT_EQ(write_picture_file(folder / "p.png", writes(bytes)), 0);
  EXPECT_EQ(read_bytes(folder / "p.png"), bytes);  // binary: no CR put before the LFs
  EXPECT_EQ(folder.names(), (std::vector<std::wstring>{L"p.png"}));
}

TEST(WindowsPictureFile, AnExistingFileIsReplacedWholeAndItsHardLinkKeepsTheOldBytes) {
  Folder folder;
  write_bytes(folder / "p.svg", "old picture");
  // Both names now lead to one file. Writing into it would change old.svg too, while a move onto
  // p.svg leaves old.svg with the old file.
  ASSERT_TRUE(CreateHardLinkA((folder / "old.svg").c_str(), (folder / "p.svg").c_str(), nullptr));
  EXPECT_EQ(write_picture_file(folder / "p.svg", writes("new picture")), 0);
  EXPECT_EQ(read_bytes(folder / "p.svg"), "new picture");
  EXPECT_EQ(read_bytes(folder / "old.svg"), "old picture");  // moved onto the name, not written in
  EXPECT_EQ(folder.names(), (std::vector<std::wstring>{L"old.svg", L"p.svg"}));
}

TEST(WindowsPictureFile, AFailedWriteLeavesTheOldFileAndNoNewOne) {
  Folder folder;
  write_bytes(folder / "p.png", "old picture");
  auto half = [](std::FILE* file) {
    std::fputs("half", file);
    // Set after the fputs, so that no later call here changes it: this is the errno the picture
    // call is expected to return.
    errno = ENOSPC;
    return false;
  };
  EXPECT_EQ(write_picture_file(folder / "p.png", half), ENOSPC);
  EXPECT_EQ(read_bytes(folder / "p.png"), "old picture");
  EXPECT_EQ(folder.names(), (std::vector<std::wstring>{L"p.png"}));

  // The exception leaves through write_picture_file, so removal rests on the destructor of its
  // local made. The new file was opened without sharing and must be closed before it can be
  // deleted.
  auto throws = [](std::FILE* file) -> bool {
    std::fputs("half", file);
    throw std::runtime_error("the plot failed");
  };
  EXPECT_THROW(write_picture_file(folder / "q.png", throws), std::runtime_error);
  EXPECT_EQ(folder.names(), (std::vector<std::wstring>{L"p.png"}));
}

TEST(WindowsPictureFile, FoldersAndMissingFoldersAreRefused) {
  Folder folder;
  CreateDirectoryA((folder / "sub").c_str(), nullptr);
  EXPECT_EQ(write_picture_file(folder / "sub", writes("x")), EISDIR);
  // Nothing follows the last separator, so this is refused before the system is asked; "sub" above
  // is refused by its attributes.
  EXPECT_EQ(write_picture_file(folder / "sub\\", writes("x")), EISDIR);
  // A missing target is no error in itself: the attribute checks pass and it is creating the new
  // file that fails, with path not found.
  EXPECT_EQ(write_picture_file(folder / "missing\\p.png", writes("x")), ENOENT);
  EXPECT_EQ(write_picture_file("", writes("x")), ENOENT);
  EXPECT_EQ(folder.names(), (std::vector<std::wstring>{L"sub"}));
}

// Windows refuses to replace a read-only file (wine would replace it, the attribute lost): the
// picture is refused, the file keeps its bytes and its attribute, no new file is left.
TEST(WindowsPictureFile, AReadOnlyFileIsNotReplaced) {
  Folder folder;
  write_bytes(folder / "h.png", "old picture");
  std::wstring wide = folder.wide_path(L"h.png");
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(write_picture_file(folder / "h.png", writes("new picture")), REASON_READ_ONLY);
  EXPECT_EQ(reason_text(REASON_READ_ONLY), "it is read-only");
  DWORD attributes = GetFileAttributesW(wide.c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u) << "the read-only attribute kept";
  // DeleteFileW refuses a read-only file, so the attribute is cleared for the folder's destructor
  // to be able to remove it.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(read_bytes(folder / "h.png"), "old picture");
  EXPECT_EQ(folder.names(), (std::vector<std::wstring>{L"h.png"}));
}

TEST(WindowsPictureFile, AUTF8NameIsTheFilesUTF16Name) {
  Folder folder;
  EXPECT_EQ(write_picture_file(folder / "график.svg", writes("<svg/>")), 0);
  // Escapes keep the expected name independent of how the compiler reads this source.
  EXPECT_EQ(folder.names(), (std::vector<std::wstring>{L"\u0433\u0440\u0430\u0444\u0438\u043a.svg"}));
  // The byte 0xFF occurs in no UTF-8 text, so the conversion fails before a file is made.
  EXPECT_EQ(write_picture_file(folder / "p\xff.svg", writes("<svg/>")), EINVAL);
}
}  // namespace
