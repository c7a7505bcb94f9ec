// The Windows files device on the system's own files (run under wine by CTest): the identity that
// tells the input, the results and the standard streams apart, binary mode, UTF-8 names as UTF-16,
// and the failures as the table of ends numbers them.
#include "platform/windows/text_file_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/limits.h"
#include "platform/messages.h"
#include "tests/test_support.h"

namespace {
// A fresh folder in the tests' temporary folder, removed with what is in it.
struct Folder {
  std::string path;
  Folder() : path(make_temp_path()) {  // a unique name: the file made for it becomes the folder
    remove_file(path);
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    path += "\\";
  }
  // Clears one level only: a subfolder must be empty to be removed. Files still open would keep
  // the folder from going, so each test declares its SystemTextFiles after the Folder; destructors
  // run in reverse order and the handles close first.
  ~Folder() {
    std::wstring wide;
    utf16_name(path, wide);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((wide + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveDirectoryW((wide + name).c_str());
        else
          DeleteFileW((wide + name).c_str());
      } while (FindNextFileW(search, &found));
      // An open search holds the folder itself, so it is closed before the folder is removed.
      FindClose(search);
    }
    RemoveDirectoryW(wide.c_str());
  }
  std::string operator/(const std::string& name) const { return path + name; }
};

// Opens an input whose identity the test does not need. The result is a handle of the device, or
// minus the run's error number.
int open(SystemTextFiles& files, const std::string& name) {
  FileIdentity identity;
  return files.open_input(name.data(), name.size(), identity);
}

// The default input is an unknown identity, which same_identity matches with nothing, so no file
// is refused as being the input.
int create(SystemTextFiles& files, const std::string& name, const FileIdentity& input = {}) {
  return files.create_output(name.data(), name.size(), input);
}

// Reads until read gives 0, the end of the file. A failure is negative and ends the loop as well,
// so the check after it tells the two apart.
std::string read_all(SystemTextFiles& files, int handle) {
  std::string bytes;
  unsigned char buffer[256];
  long got;
  while ((got = files.read(handle, buffer, sizeof buffer)) > 0)
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
  EXPECT_EQ(got, 0);
  return bytes;
}

// Five spellings of one file: the same name, another case, a dot step, a way out of the folder and
// back, and a hard link. Comparing the names as text would miss four of them; the volume and file
// index are the same for all.
TEST(WindowsFiles, TheResultsFileIsRefusedWhenItIsTheInputHoweverNamed) {
  Folder folder;
  write_bytes(folder / "nodes.dat", "0 0\r\n1 1\r\n");
  ASSERT_TRUE(CreateHardLinkA((folder / "hard.dat").c_str(), (folder / "nodes.dat").c_str(), nullptr));
  // The closing backslash is dropped so that the last separator is the one before the folder's own
  // name. With the path "T\x\" the leaf is "x" and the name tried is "T\x\..\x\nodes.dat".
  std::string folder_name = folder.path.substr(0, folder.path.size() - 1);
  std::string leaf = folder_name.substr(folder_name.find_last_of("\\/") + 1);
  for (const std::string& results :
       {folder / "nodes.dat", folder / "NODES.DAT", folder / ".\\nodes.dat",
        folder / ("..\\" + leaf + "\\nodes.dat"), folder / "hard.dat"}) {
    // A device for each spelling, so that no open slot or remembered read file carries over to the
    // next.
    SystemTextFiles files;
    FileIdentity input;
    std::string name = folder / "nodes.dat";
    int in = files.open_input(name.data(), name.size(), input);
    ASSERT_GE(in, 0);
    EXPECT_TRUE(input.known);
    // The input is still open here. Both opens share everything, so the system lets the second one
    // through and the comparison of identities refuses it.
    EXPECT_EQ(create(files, results, input), -RUNTIME_ACCESS_DENIED) << results;
    // create_output opens without truncation and empties the file only after the comparison, so a
    // refusal must leave each byte in place. Emptying at the open would lose the nodes before the
    // refusal.
    EXPECT_EQ(read_bytes(folder / "nodes.dat"), "0 0\r\n1 1\r\n") << results << " emptied the input";
    EXPECT_EQ(files.close(in), 0);
  }
  // The input opened below is not closed by the test: the device's destructor does it, before the
  // folder is cleared.
  SystemTextFiles files;
  FileIdentity input;
  std::string name = folder / "nodes.dat";
  ASSERT_GE(files.open_input(name.data(), name.size(), input), 0);
  int other = create(files, folder / "other.txt", input);
  EXPECT_GE(other, 0) << "another file is no input";
  EXPECT_EQ(files.close(other), 0);
}

TEST(WindowsFiles, SameFileByIdentityForNamesThereAndByFullPathForNamesNotYet) {
  Folder folder;
  write_bytes(folder / "a.png", "a");
  write_bytes(folder / "b.png", "b");
  ASSERT_TRUE(CreateHardLinkA((folder / "link.png").c_str(), (folder / "a.png").c_str(), nullptr));
  CreateDirectoryA((folder / "sub").c_str(), nullptr);
  SystemTextFiles files;
  EXPECT_TRUE(files.same_file(folder / "a.png", folder / "link.png"));
  // Both names exist, so each is opened and the system resolves the steps; only the identities are
  // compared.
  EXPECT_TRUE(files.same_file(folder / "a.png", folder / "sub\\..\\a.png"));
  EXPECT_FALSE(files.same_file(folder / "a.png", folder / "b.png"));
  // Neither name exists, so there is no identity to ask for. GetFullPathNameW takes out "sub/.."
  // and turns the slashes, then the comparison ignores case: new.png equals NEW.png.
  EXPECT_TRUE(files.same_file(folder / "new.png", folder / "sub/../NEW.png"));
  EXPECT_FALSE(files.same_file(folder / "new.png", folder / "new2.png"));
  // One that exists and one that does not cannot be the same file, so the answer comes without
  // comparing paths.
  EXPECT_FALSE(files.same_file(folder / "new.png", folder / "a.png"));  // one there, one not
}

TEST(WindowsFiles, AStandardStreamThatIsADiskFileIsKnownByItsName) {
  Folder folder;
  write_bytes(folder / "out.txt", "");
  write_bytes(folder / "else.txt", "");
  HANDLE file = CreateFileA((folder / "out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // The device asks GetStdHandle at each call, so it sees the swapped stream at once.
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  SystemTextFiles files;
  bool named = files.is_standard_stream(folder / "out.txt", 1);
  bool other = files.is_standard_stream(folder / "else.txt", 1);
  // A name that cannot be opened has an unknown identity, and unknown matches nothing, not even
  // another unknown.
  bool missing = files.is_standard_stream(folder / "missing.txt", 1);
  // SetStdHandle acts on the whole process, so the answers are kept in variables and the old
  // handle is put back before a check is made. It also comes before CloseHandle, so that standard
  // output is at no time a closed handle.
  SetStdHandle(STD_OUTPUT_HANDLE, output);
  CloseHandle(file);
  EXPECT_TRUE(named);
  EXPECT_FALSE(other);
  EXPECT_FALSE(missing);
}

TEST(WindowsFiles, BytesGoToTheFileAsTheyAreInBinaryMode) {
  Folder folder;
  const std::string bytes = "line\r\nbare LF\nlone CR\r\x1a\xff end";
  SystemTextFiles files;
  int out = create(files, folder / "r.txt");
  ASSERT_GE(out, 0);
  // One call writes at most 1 MiB and returns the count written, so a caller with more has to
  // loop; this short text goes in one call.
  EXPECT_EQ(files.write(out, bytes.data(), bytes.size(), TextFiles::DURING_RUN),
            static_cast<long>(bytes.size()));
  EXPECT_EQ(files.close(out), 0);
  EXPECT_EQ(read_bytes(folder / "r.txt"), bytes);  // no CR put before LF, no end at Ctrl-Z
  int in = open(files, folder / "r.txt");
  ASSERT_GE(in, 0);
  EXPECT_EQ(read_all(files, in), bytes);
  EXPECT_EQ(files.close(in), 0);
}

TEST(WindowsFiles, AnExistingResultsFileIsEmptiedFirst) {
  Folder folder;
  // Far longer than what is written next. OPEN_ALWAYS keeps the old bytes and SetEndOfFile at
  // position 0 drops them; without it the file would be "new" followed by 997 of the old x.
  write_bytes(folder / "r.txt", std::string(1000, 'x'));
  SystemTextFiles files;
  int out = create(files, folder / "r.txt");
  ASSERT_GE(out, 0);
  EXPECT_EQ(files.write(out, "new", 3, TextFiles::DURING_RUN), 3);
  EXPECT_EQ(files.close(out), 0);
  EXPECT_EQ(read_bytes(folder / "r.txt"), "new");
}

TEST(WindowsFiles, UTF8NamesReachTheSystemAsUTF16) {
  Folder folder;
  const std::string name = "узлы-ё№.dat";  // UTF-8 in the source
  SystemTextFiles files;
  int out = create(files, folder / name);
  ASSERT_GE(out, 0);
  EXPECT_EQ(files.write(out, "5 5\r\n", 5, TextFiles::DURING_RUN), 5);
  EXPECT_EQ(files.close(out), 0);
  std::wstring wide;
  ASSERT_TRUE(utf16_name(folder / name, wide));
  // The name is 11 UTF-16 units: four letters, the hyphen, two more characters and the four of
  // ".dat". The folder's part before it differs from run to run and is left out.
  EXPECT_EQ(wide.substr(wide.size() - 11), L"\u0443\u0437\u043b\u044b-\u0451\u2116.dat");
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES) << "the file has its UTF-16 name";
  int in = open(files, folder / name);
  ASSERT_GE(in, 0);
  EXPECT_EQ(read_all(files, in), "5 5\r\n");
  EXPECT_EQ(files.close(in), 0);
  // Back to UTF-8 the whole path must be the same bytes, since messages show names in that form.
  EXPECT_EQ(utf8_text(wide.data(), wide.size()), folder / name);
  // Bytes that are no UTF-8 name no file: path not found, before the system is asked.
  EXPECT_EQ(open(files, folder / "r\xff.txt"), -RUNTIME_PATH_NOT_FOUND);
  EXPECT_EQ(create(files, folder / "r\xc0\xae.txt"), -RUNTIME_PATH_NOT_FOUND);
  // The length is given because the literal alone would end at the NUL. The system's calls take
  // names ended by a NUL, so such a name would silently become "a"; it has to be refused.
  EXPECT_FALSE(utf16_name(std::string("a\0b", 3), wide));
}

// The names' conversions are the system's own: the same UTF-16 for every name the system takes,
// the same refusal for bytes it refuses, the same UTF-8 back (unpaired surrogates as U+FFFD).
TEST(WindowsFiles, NameConversionsAgreeWithTheSystems) {
  // The rows carry no expected result: the system's own conversion, asked below, says which are
  // names and what they become. A row must not be empty, since the system answers 0 for an empty
  // text as it does for a refused one.
  const std::string names[] = {"nodes.dat", "\xD1\x83\xD0\xB7\xD0\xBB\xD1\x8B", "\xE2\x84\x96",
                               "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "a\x80", "\xD0", "\xC0\xAF",
                               "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xF8\x88\x80\x80\x80"};
  for (const std::string& name : names) {
    // The first call, with no buffer, only asks for the size. MB_ERR_INVALID_CHARS makes bad bytes
    // fail with 0 instead of being replaced, and as the length is given, no closing NUL is
    // counted.
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                   static_cast<int>(name.size()), nullptr, 0);
    std::wstring system(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0)
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                          system.data(), size);
    // New in each round, so after a refusal it must still be empty, like the system's string of
    // size 0.
    std::wstring ours;
    EXPECT_EQ(utf16_name(name, ours), size > 0) << name;
    EXPECT_EQ(ours, system) << name;
  }
  const std::wstring texts[] = {L"plain", L"\x0434\x2116", L"\xD83D\xDE00", L"a\xD800z", L"\xDC00",
                                L"\xDC00\xD800", L"\xD800"};
  for (const std::wstring& text : texts) {
    // With flags 0 an unpaired surrogate is replaced, not refused, so the size is above 0 for each
    // text here. The text a, D800, z gives 1 + 3 + 1 = 5 bytes, U+FFFD taking three.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string system(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), system.data(), size,
                        nullptr, nullptr);
    EXPECT_EQ(utf8_text(text.data(), text.size()), system);
  }
}

TEST(WindowsFiles, FailuresAreTheTablesErrorsWithTheSystemsReason) {
  Folder folder;
  CreateDirectoryA((folder / "sub").c_str(), nullptr);
  write_bytes(folder / "plain.txt", "x");
  SystemTextFiles files;
  struct Row {
    bool input;
    std::string name;
    int error;
    int reason;
  };
  // The folder "sub" gives the same error by two ways. As an input it does open, because of
  // FILE_FLAG_BACKUP_SEMANTICS, and the directory attribute then refuses it; as an output
  // CreateFileW itself fails with access denied.
  for (const Row& row : {Row{true, folder / "missing.dat", RUNTIME_FILE_NOT_FOUND, ENOENT},
                         Row{true, folder / "nodir\\nodes.dat", RUNTIME_PATH_NOT_FOUND, ENOENT},
                         Row{true, folder / "sub", RUNTIME_ACCESS_DENIED, EACCES},
                         Row{false, folder / "nodir\\r.txt", RUNTIME_PATH_NOT_FOUND, ENOENT},
                         Row{false, folder / "sub", RUNTIME_ACCESS_DENIED, EACCES}}) {
    int result = row.input ? open(files, row.name) : create(files, row.name);
    // Failures come back negated, so that they cannot be taken for a handle, which is 0 or more.
    EXPECT_EQ(result, -row.error) << row.name;
    // The device keeps the reason of its last failure only, so it is read before the next row. It
    // is coarser than the error number: a missing file and a missing folder are 2 and 3 but both
    // ENOENT.
    EXPECT_EQ(files.failure_errno(), row.reason) << row.name;
  }
  // The refused output must not have made the folder: OPEN_ALWAYS creates a file, not the folders
  // on the way to it.
  EXPECT_FALSE(GetFileAttributesA((folder / "nodir").c_str()) != INVALID_FILE_ATTRIBUTES);
}

// A file another program holds open without sharing it: 5, with its content kept, and a reason
// that says so rather than "Permission denied".
TEST(WindowsFiles, AFileAnotherProgramHoldsOpenIsNamedSo) {
  Folder folder;
  write_bytes(folder / "r.txt", "kept");
  // Share mode 0 refuses other opens until this handle is closed. It counts for each open, not
  // each process, so a handle held by the test itself stands in for another program.
  HANDLE held = CreateFileA((folder / "r.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SystemTextFiles files;
  std::string name = folder / "r.txt";
  OutputFile results;
  // An empty InputFile, as there is no input to compare the results with; the open fails before
  // identities matter.
  output_create(results, files, name.data(), name.size(), InputFile{});
  InputFile input;
  input_open(input, files, name.data(), name.size());
  // Closed before the checks, as read_bytes below would be refused too. The errors and reasons are
  // already kept in the two structures.
  CloseHandle(held);
  EXPECT_EQ(results.error, RUNTIME_ACCESS_DENIED);
  EXPECT_EQ(results.reason, REASON_OPEN_ELSEWHERE);
  // The text comes from the reason, not from the error number: 5 alone would not tell a file held
  // open from one without permission.
  EXPECT_EQ(shown_message(describe_output_failure(results)),
            "cannot create '" + name + "': another program has it open");
  EXPECT_EQ(input.error, RUNTIME_ACCESS_DENIED);
  EXPECT_EQ(shown_message(describe_input_failure(input)),
            "cannot open '" + name + "': another program has it open");
  EXPECT_EQ(read_bytes(folder / "r.txt"), "kept");
}

TEST(WindowsFiles, SystemErrorsMapToTheRunsErrorNumbers) {
  struct Row {
    unsigned long system_error;
    int error;
    int reason;
  };
  // The last rows try the default case. ERROR_NOT_READY is 21, below 256, and stays itself;
  // ERROR_CANT_RESOLVE_FILENAME is above 255 and becomes 5. Neither has an errno of its own, so
  // both give EIO.
  for (const Row& row : {Row{ERROR_FILE_NOT_FOUND, 2, ENOENT}, Row{ERROR_PATH_NOT_FOUND, 3, ENOENT},
                         Row{ERROR_TOO_MANY_OPEN_FILES, 4, EMFILE}, Row{ERROR_ACCESS_DENIED, 5, EACCES},
                         Row{ERROR_INVALID_NAME, 3, EINVAL}, Row{ERROR_FILENAME_EXCED_RANGE, 3, ENAMETOOLONG},
                         Row{ERROR_DIRECTORY, 3, ENOTDIR}, Row{ERROR_INVALID_DRIVE, 3, ENOENT},
                         Row{ERROR_SHARING_VIOLATION, 5, REASON_OPEN_ELSEWHERE},
                         Row{ERROR_LOCK_VIOLATION, 5, REASON_OPEN_ELSEWHERE},
                         Row{ERROR_WRITE_PROTECT, 5, EROFS}, Row{ERROR_DISK_FULL, 101, ENOSPC},
                         Row{ERROR_HANDLE_DISK_FULL, 101, ENOSPC}, Row{ERROR_NOT_READY, 21, EIO},
                         Row{ERROR_CANT_RESOLVE_FILENAME, 5, EIO}}) {
    EXPECT_EQ(error_number_for_system_error(row.system_error), row.error) << row.system_error;
    EXPECT_EQ(errno_for_system_error(row.system_error), row.reason) << row.system_error;
  }
}
}  // namespace
