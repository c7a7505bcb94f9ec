/*
 * Keeps the files of a run in memory behind the TextFiles interface. Opening or creating a file
 * appends an entry to the handle table, and the handle is its index there; reads advance that
 * entry's position, and writes append to the file's bytes. The first two entries are the standard
 * streams, whose bytes are kept apart from the named files.
 */
#include "platform/text_file_memory.h"

#include <cerrno>
#include <cstring>

#include "platform/limits.h"

MemoryTextFiles::MemoryTextFiles(std::string standard_input_bytes)
    : standard_input_bytes_(std::move(standard_input_bytes)) {
  // These two must come first, so that the indexes of later entries start at 2.
  handles_.push_back({nullptr, 0, true});  // the standard input
  handles_.push_back({nullptr, 0, true});  // the standard output
  standard_input_.files = this;
  standard_input_.handle = STANDARD_INPUT;
}

MemoryTextFiles::File* MemoryTextFiles::find(const std::string& name) {
  for (File& f : files_)
    if (f.name == name) return &f;
  return nullptr;
}

void MemoryTextFiles::add_file(const std::string& name, std::string bytes) {
  if (File* existing = find(name)) {
    existing->bytes = std::move(bytes);
    return;
  }
  files_.push_back({name, std::move(bytes)});
}

const std::string* MemoryTextFiles::file(const std::string& name) const {
  for (const File& f : files_)
    if (f.name == name) return &f.bytes;
  return nullptr;
}

int MemoryTextFiles::open_handles() const {
  int count = 0;
  // Counting starts at 2 to leave out the standard streams.
  for (size_t i = 2; i < handles_.size(); ++i) count += handles_[i].open ? 1 : 0;
  return count;
}

int MemoryTextFiles::open_input(const char* name, size_t length, FileIdentity& identity) {
  if (length == 0) return STANDARD_INPUT;
  File* f = find(std::string(name, length));
  if (f == nullptr) {
    failure_errno_ = ENOENT;
    return -RUNTIME_FILE_NOT_FOUND;
  }
  // The inode is the file's place plus one, so the first file has 1.
  identity = FileIdentity{true, 0, 0};
  for (size_t i = 0; i < files_.size(); ++i)
    if (&files_[i] == f) identity.inode = i + 1;  // the file's place is its identity
  handles_.push_back({f, 0, true});
  return static_cast<int>(handles_.size() - 1);
}

int MemoryTextFiles::create_output(const char* name, size_t length, const FileIdentity& input) {
  if (length == 0) return STANDARD_OUTPUT;
  std::string key(name, length);
  File* f = find(key);
  // The input file is refused before the clear below, which would otherwise empty what is still
  // being read.
  if (f != nullptr && input.known) {
    for (size_t i = 0; i < files_.size(); ++i)
      if (&files_[i] == f && input.inode == i + 1) {
        // An errno left by an earlier failure is cleared, so the message comes from the error
        // number.
        failure_errno_ = 0;
        return -RUNTIME_ACCESS_DENIED;
      }
  }
  if (f == nullptr) {
    files_.push_back({key, {}});
    f = &files_.back();
  }
  f->bytes.clear();
  handles_.push_back({f, 0, true});
  return static_cast<int>(handles_.size() - 1);
}

long MemoryTextFiles::read(int handle, unsigned char* buffer, size_t size) {
  if (handle < 0 || static_cast<size_t>(handle) >= handles_.size() || !handles_[handle].open)
    return -RUNTIME_DISK_READ;
  const std::string* bytes = &standard_input_bytes_;
  size_t* position = &standard_input_position_;
  if (handle != STANDARD_INPUT) {
    if (handles_[handle].file == nullptr) return -RUNTIME_DISK_READ;
    bytes = &handles_[handle].file->bytes;
    position = &handles_[handle].position;
  }
  size_t left = bytes->size() - *position;
  // At the end nothing is left and the count is 0, which the caller takes as the end of the
  // stream.
  size_t count = left < size ? left : size;
  std::memcpy(buffer, bytes->data() + *position, count);
  *position += count;
  return static_cast<long>(count);
}

long MemoryTextFiles::write(int handle, const char* bytes, size_t size, WriteMode) {
  if (handle < 0 || static_cast<size_t>(handle) >= handles_.size() || !handles_[handle].open ||
      handle == STANDARD_INPUT)
    return -RUNTIME_DISK_WRITE;
  // The capacity is shared by all outputs. With 10 bytes of room a write of 15 takes 10, and the
  // next one fails with ENOSPC.
  size_t room = capacity_ - written_;
  if (room == 0) {
    failure_errno_ = ENOSPC;
    return -RUNTIME_DISK_WRITE;
  }
  size_t count = size < room ? size : room;
  std::string& target =
      handle == STANDARD_OUTPUT ? standard_output_ : handles_[handle].file->bytes;
  target.append(bytes, count);
  written_ += count;
  return static_cast<long>(count);
}

int MemoryTextFiles::close(int handle) {
  if (handle <= STANDARD_OUTPUT || static_cast<size_t>(handle) >= handles_.size()) return 0;
  // The entry stays in the table, so other handles keep their numbers and later reads or writes of
  // this one fail.
  handles_[handle].open = false;
  return 0;
}
