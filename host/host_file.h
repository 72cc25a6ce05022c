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
// It gives facts and primitives, the same on every host: what a file is,
// its identity, its size when opened, where standard input stands, reads as
// they come and at an offset. What they mean for the book or the CSV is
// decided above it, once (book/book_source.h, app/csv_creation.cpp).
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
  // and shared with other readers and writers, read from its first byte.
  // Fails for anything that is not readable as a file's contents (missing, a
  // directory, no permission...). On POSIX the file's attributes are asked
  // for afresh, not from a network file system's cache, so that its size at
  // open is its size now; a file opened whose attributes cannot be had stays
  // open, and kind() and sizeAtOpen() say nothing of it.
  [[nodiscard]] bool openForReading(std::string_view name);
  // Holds a copy of the process's standard input, owned and read as it
  // stands: for when standard input's own pipe is named, which opened again
  // would wait for a writer for ever (a FIFO) or not open at all (a socket).
  [[nodiscard]] bool openStandardInputCopy();
  // What openForWriting() did.
  enum class WriteOpen { kCreatedNew, kOpenedExisting, kFailed };
  // Holds `name` open for writing, shared with other readers and writers. A
  // name that denoted nothing is created, exclusively, so that the file is
  // known to be new. Anything else is opened as it stands, a regular file
  // for reading too where that is allowed, so that its bytes can be looked
  // at (readAt()) before emptyIfRegularFile() is called. Nothing is
  // refused here: what may be written to is the caller's choice (kind()).
  [[nodiscard]] WriteOpen openForWriting(std::string_view name);
  // Borrows the process's standard input or output, as raw bytes.
  void useStandardInput();
  void useStandardOutput();

  [[nodiscard]] ReadResult readSome(char* buffer, std::size_t capacity) override;
  [[nodiscard]] bool writeAll(const char* bytes, std::size_t count) override;

  // A regular file (and on POSIX a block device) opened with read access can
  // be read at an offset, counted from the file's own first byte, without
  // moving where readSome() goes on; a regular file can be cut back. Pipes,
  // terminals and other devices can do neither. Every read delivers what the
  // host gave: whether the file has changed since it was opened is the
  // caller's question (sizeAtOpen()).
  [[nodiscard]] bool canReadAt() const override { return readable_at_; }
  [[nodiscard]] ReadResult readAt(std::uint64_t offset, char* buffer,
                                  std::size_t capacity) override;
  [[nodiscard]] bool canCutBack() const override { return regular_; }
  [[nodiscard]] bool cutBack(std::uint64_t length) override;

  // The size of a regular file when openForReading() opened it, or when
  // openForWriting() opened it as it stood; nothing for another kind of file,
  // or when the host could not say.
  [[nodiscard]] std::optional<std::uint64_t> sizeAtOpen() const { return size_at_open_; }
  // Whether sizeAtOpen() is the file's own size, not a cache's: on POSIX the
  // file system was made to look afresh (statx), or keeps no cache (a local
  // disk or memory); Windows asks the volume at open. False when no size is
  // known: a network or FUSE file system that could not be made to look may
  // say 0 for a file written since.
  [[nodiscard]] bool sizeIsCurrent() const { return size_is_current_; }
  // The size of an owned regular file as the host says now; nothing for
  // another kind, or when the host cannot say.
  [[nodiscard]] std::optional<std::uint64_t> sizeNow() const;

  // What the host calls the open file; nothing known when nothing is open or
  // the host cannot tell.
  [[nodiscard]] FileIdentity identity() const;
  // The same for the file that `name` denotes, without opening it for reading
  // or writing; nothing known for a Windows named pipe's name (\\.\pipe\...),
  // which is never opened but to be used.
  [[nodiscard]] static FileIdentity identityOf(std::string_view name);
  // The same for the process's standard input.
  [[nodiscard]] static FileIdentity standardInputIdentity();
  // What kind of file standard input is.
  [[nodiscard]] static FileKind standardInputKind();
  // The file that holds the volume `on_volume` is on, where that volume is a
  // loop device over a file (or a partition of one): a disk image mounted on
  // Linux. Nothing known otherwise.
  [[nodiscard]] static FileIdentity volumeBackingFile(const FileIdentity& on_volume);
  // Where standard input stands, counted from its file's first byte, when it
  // can be positioned (a file, a block device); nothing for a pipe or a
  // terminal.
  [[nodiscard]] static std::optional<std::uint64_t> standardInputPosition();

  // What kind of file is open, as the host says now; kNone when nothing is,
  // or the host cannot say.
  [[nodiscard]] FileKind kind() const;
  // What `name` denotes, without opening it for reading or writing: kNone
  // when it denotes nothing (yet). On Windows a name that reaches a file's
  // alternate data stream (a colon other than a drive's) is kOther, whether
  // or not the stream exists, and a named pipe's name kPipe, unopened.
  [[nodiscard]] static FileKind kindOf(std::string_view name);

  // Empties a regular file, whatever size the host last said it had (a
  // network file system may say 0 from a stale cache); devices, pipes and
  // terminals are left alone.
  [[nodiscard]] bool emptyIfRegularFile();
  // Releases an owned file; reports whether the host accepted every write.
  // Closing a HostFile that holds nothing succeeds and does nothing.
  [[nodiscard]] bool close();

  bool isOpen() const { return handle_ != kNoHandle; }

 private:
  // -1 is no file descriptor, and INVALID_HANDLE_VALUE.
  static constexpr std::intptr_t kNoHandle = -1;

  // `name` NUL-terminated for the host; nothing when it holds a NUL byte.
  static std::optional<std::string> hostName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(name);
  }
  void release();
  // Takes `handle` (kNoHandle for none), of kind `kind`, as an owned file,
  // opened with read access or not; false for none.
  bool own(std::intptr_t handle, FileKind kind, bool readable);
  // Records an owned regular file's `size` as it is opened; `current`: asked
  // afresh.
  void noteSizeAtOpen(std::optional<std::uint64_t> size, bool current);

  std::intptr_t handle_ = kNoHandle;  // a file descriptor or a HANDLE
  bool owned_ = false;
  bool regular_ = false;      // an owned regular file
  bool readable_at_ = false;  // owned, with read access, and readAt() can reach it
  std::optional<std::uint64_t> size_at_open_;
  bool size_is_current_ = false;
};

}  // namespace kavro
