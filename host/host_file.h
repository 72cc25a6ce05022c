// SPDX-License-Identifier: MIT
// HostFile: the one door to the host's files. Every open, create, read, write
// and close of a named file or a raw standard stream goes through it;
// host_posix.cpp and host_windows.cpp are its two implementations, and beside
// the console's own two files (console.h) no other file sees a file
// descriptor or a HANDLE.
//
// A HostFile owns what it opened and closes it when destroyed. The standard
// streams are borrowed: closing them is left to the process exit. What a
// person at a console sees of them is console.h's business; here they are
// raw bytes.
// Names are byte strings passed to the host as typed; one that holds a NUL
// byte names no file, as the host would read it cut short at the NUL, maybe
// as another file's name. Interrupted system calls are retried, and a stream
// that is not ready (non-blocking) is waited for, so callers see only real
// failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/byte_stream.h"
#include "host/file_identity.h"

namespace kavro {

// What a name or an open file is, as the host tells it.
enum class FileKind : std::uint8_t {
  kNone,             // nothing by that name, or nothing open
  kRegular,          // a file with contents on a volume
  kDirectory,        // a folder
  kPipe,             // a pipe, FIFO or socket
  kCharacterDevice,  // a terminal, /dev/null, NUL, CON, a serial port...
  kOther,            // a block device, a disk or volume, a stream, a type unknown
};

// Makes failed writes come back as errors rather than signals that end the
// process (a pipe whose reader has gone, a file-size limit). Call once, first.
void prepareHostProcess();

class HostFile final : public ByteSource, public ByteSink {
 public:
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;  // nor moved: it is owned where it is made
  ~HostFile() override;

  // On success `*this` holds the existing file `name`, open for reading only
  // and shared with other readers and writers. Fails for anything that is not
  // readable as a file's contents (missing, a directory, no permission...).
  //
  // A file that is standard input's own (`/dev/stdin`, or its own name while
  // standard input is redirected from it) and can be positioned (a regular
  // file, a block device) is read from where standard input stands at the
  // first readSome(), as a pipe would be: what follows the lines already read
  // from standard input, not those lines again. Standard input's own pipe,
  // FIFO or socket is read through standard input itself.
  [[nodiscard]] bool openForReading(std::string_view name);
  // What openForWriting() did.
  enum class WriteOpen { kCreatedNew, kOpenedExisting, kFailed };
  // Holds `name` open for writing, shared with other readers and writers. A
  // name that denoted nothing is created, exclusively, so that the file is
  // known to be new. Anything else is opened as it stands, a regular file
  // for reading too where that is allowed, so that its bytes can be looked
  // at (readRawAt()) before emptyIfRegularFile() is called. Nothing is
  // refused here: what may be written to is the caller's choice (kind()).
  [[nodiscard]] WriteOpen openForWriting(std::string_view name);
  // Borrows the process's standard input or output, as raw bytes.
  void useStandardInput();
  void useStandardOutput();

  [[nodiscard]] ReadResult readSome(char* buffer, std::size_t capacity) override;
  [[nodiscard]] bool writeAll(const char* bytes, std::size_t count) override;

  // A regular file opened for reading that comes to its end short of the
  // size it had when it was opened has lost its end under the reader:
  // readSome() and readAt() report that as a failure, not as the end. One
  // that grows is read to its new end.
  //
  // A regular file can be read again at an offset and cut back; pipes,
  // devices and terminals cannot.
  [[nodiscard]] bool canReadAt() const override { return regular_; }
  [[nodiscard]] ReadResult readAt(std::uint64_t offset, char* buffer,
                                  std::size_t capacity) override;
  [[nodiscard]] bool canCutBack() const override { return regular_; }
  [[nodiscard]] bool cutBack(std::uint64_t length) override;

  // Reads at most `capacity` bytes of an owned regular file at `file_offset`,
  // counted from the file's own first byte wherever readSome() began. Fails
  // where readAt() fails, and on a file opened without read access.
  [[nodiscard]] ReadResult readRawAt(std::uint64_t file_offset, char* buffer, std::size_t capacity);

  // What the host calls the open file; nothing known when nothing is open or
  // the host cannot tell.
  [[nodiscard]] FileIdentity identity() const;
  // The same for the file that `name` denotes, without opening it for reading
  // or writing.
  [[nodiscard]] static FileIdentity identityOf(std::string_view name);
  // The same for the process's standard input.
  [[nodiscard]] static FileIdentity standardInputIdentity();

  // What kind of file is open, as the host says now; kNone when nothing is.
  [[nodiscard]] FileKind kind() const;
  // What `name` denotes, without opening it for reading or writing: kNone
  // when it denotes nothing (yet). On Windows a name that reaches a file's
  // alternate data stream (a colon other than a drive's) is kOther, whether
  // or not the stream exists.
  [[nodiscard]] static FileKind kindOf(std::string_view name);

  // Empties a regular file, whatever size the host last said it had (a
  // network file system may say 0 from a stale cache); devices, pipes and
  // terminals are left alone.
  [[nodiscard]] bool emptyIfRegularFile();
  // Releases an owned file; reports whether the host accepted every write.
  // Closing a HostFile that holds nothing succeeds and does nothing.
  [[nodiscard]] bool close();

  bool isOpen() const { return handle_ != kNoHandle; }

  // Where a regular file opened for reading is first read from: its start;
  // where standard input stands, when it is standard input's own file; or
  // nowhere, when whether it is cannot be told, or the file's size, which
  // every read is checked against, cannot be had.
  enum class FirstRead : std::uint8_t { kFromStart, kWhereStandardInputStands, kCannotTell };

 private:
  // -1 is no file descriptor, and INVALID_HANDLE_VALUE.
  static constexpr std::intptr_t kNoHandle = -1;

  // `name` NUL-terminated for the host; nothing when it holds a NUL byte.
  static std::optional<std::string> hostName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(name);
  }
  void release();
  // Takes `handle` (kNoHandle for none) as an owned file, opened with read
  // access or not; false for none.
  bool own(std::intptr_t handle, bool readable);
  // Before the first read of a file not read from its start: moves it to
  // where standard input stands; false when that cannot be done or told.
  bool startWhereStandardInputStands();
  // What a read of `count` bytes at `offset` means: a read of none short of
  // the size the file had when it was opened is a failure.
  ReadResult readOf(std::size_t count, std::uint64_t offset) const {
    return {count, count == 0 && offset < size_at_open_};
  }

  std::intptr_t handle_ = kNoHandle;  // a file descriptor or a HANDLE
  bool owned_ = false;
  bool regular_ = false;   // an owned regular file
  bool readable_ = false;  // opened with read access
  // A regular file opened for reading: its size then, where readSome() reads
  // next, and where it began (readAt() counts from there).
  std::uint64_t size_at_open_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t start_ = 0;
  FirstRead first_read_ = FirstRead::kFromStart;
};

}  // namespace kavro
