// HostFile: the one door to the host operating system. Every open, create,
// read, write and close of the tool goes through it; host_posix.cpp and
// host_windows.cpp are its two implementations, and no other file sees a file
// descriptor or a HANDLE.
//
// A HostFile owns what it opened and closes it when destroyed. The standard
// streams are borrowed: closing them is left to the process exit.
// Names are NUL-terminated byte strings passed to the host as typed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/byte_stream.h"

namespace kavro {

class HostFile final : public ByteSource, public ByteSink {
 public:
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  HostFile(HostFile&& other) noexcept { *this = static_cast<HostFile&&>(other); }
  HostFile& operator=(HostFile&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = other.handle_;
      owned_ = other.owned_;
      other.handle_ = kNoHandle;
      other.owned_ = false;
    }
    return *this;
  }
  ~HostFile() override;

  // On success `*this` holds the existing file `name`, open for reading only
  // and shared with other readers and writers. Fails for anything that is not
  // readable as a file's contents (missing, a directory, no permission...).
  [[nodiscard]] bool openForReading(const char* name);
  // On success `*this` holds `name` open for writing only, created if it did
  // not exist and otherwise left as it was: call emptyIfRegularFile() once it
  // is known to be the right file.
  [[nodiscard]] bool openForWriting(const char* name);
  // Borrows the process's standard input or output, as raw bytes.
  void useStandardInput();
  void useStandardOutput();

  [[nodiscard]] ReadResult readSome(char* buffer, std::size_t capacity) override;
  [[nodiscard]] bool writeAll(const char* bytes, std::size_t count) override;

  // True when both are open and denote the same file on the same device.
  [[nodiscard]] bool isSameFileAs(const HostFile& other) const;
  // Empties a regular file; devices, pipes and terminals are left alone.
  [[nodiscard]] bool emptyIfRegularFile();
  // Releases an owned file; reports whether the host accepted every write.
  // Closing a HostFile that holds nothing succeeds and does nothing.
  [[nodiscard]] bool close();

  bool isOpen() const { return handle_ != kNoHandle; }

 private:
  // -1 is no file descriptor, and INVALID_HANDLE_VALUE.
  static constexpr std::intptr_t kNoHandle = -1;

  void release();
  // Takes `handle` (kNoHandle for none) as an owned file; false for none.
  bool own(std::intptr_t handle) {
    handle_ = handle;
    owned_ = isOpen();
    return owned_;
  }

  std::intptr_t handle_ = kNoHandle;  // a file descriptor or a HANDLE
  bool owned_ = false;
};

}  // namespace kavro
