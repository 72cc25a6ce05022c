// SPDX-License-Identifier: MIT
// The console: the tool's standard input and output as the person at them
// sees them, apart from file I/O.
//
// ConsoleInput and ConsoleOutput are the standard streams as a byte source
// and sink. A Windows console is read a line at a time and shown text as
// Unicode; a POSIX terminal, a file and a pipe take raw bytes (HostFile).
// ConsoleOutput says, once and for good, which encoding the tool's texts must
// be in to be read there, and on a Windows console converts from that one.
// standardConsoleFacts() says what the streams are; waitsForEnterBeforeClosing()
// says when the window must be kept open for a last message.
//
// console_posix.cpp and console_windows.cpp are the two implementations; the
// console's file descriptors and HANDLEs are seen there and in host_*.cpp only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/byte_stream.h"
#include "host/host_file.h"

namespace kavro {

// Standard input, where names are typed. It keeps the last bytes it read,
// which tell a file that standard input stands in from another that the host
// names alike (book/book_source.h).
class ConsoleInput final : public ByteSource {
 public:
  // More than two names and their line ends.
  static constexpr std::size_t kKeptBytes = 256;

  ConsoleInput() { stream_.useStandardInput(); }

  [[nodiscard]] ReadResult readSome(char* buffer, std::size_t capacity) override {
    const ReadResult got = stream_.readSome(buffer, capacity);
    keep(buffer, got.count);
    return got;
  }
  // The last bytes read, at most kKeptBytes, up to where standard input
  // stands; as read from a file, a pipe or a terminal (a Windows console's
  // are its text converted).
  [[nodiscard]] std::string_view lastBytesRead() const { return {kept_, kept_count_}; }
  // How many bytes were read in all.
  [[nodiscard]] std::uint64_t bytesRead() const { return read_count_; }
  // More than one byte only where a read never goes past a line end: a
  // Windows console in line mode, where reading more is also what keeps a
  // character's bytes together.
  [[nodiscard]] std::size_t lineSafeReadSize() const override;

 private:
  void keep(const char* bytes, std::size_t count) {
    read_count_ += count;
    if (count >= kKeptBytes) {
      std::memcpy(kept_, bytes + count - kKeptBytes, kKeptBytes);
      kept_count_ = kKeptBytes;
      return;
    }
    const std::size_t dropped = std::max(kept_count_ + count, kKeptBytes) - kKeptBytes;
    std::memmove(kept_, kept_ + dropped, kept_count_ - dropped);
    kept_count_ -= dropped;
    std::memcpy(kept_ + kept_count_, bytes, count);
    kept_count_ += count;
  }

  HostFile stream_;
  char kept_[kKeptBytes];
  std::size_t kept_count_ = 0;
  std::uint64_t read_count_ = 0;
};

// Standard output, where the tool's texts are shown.
class ConsoleOutput final : public ByteSink {
 public:
  // Decides the encoding of the texts (showsUtf8()) for the whole run.
  ConsoleOutput();

  // True when text meant for the person here must be UTF-8: a POSIX terminal
  // whose locale's character set (as LC_ALL, LC_CTYPE and LANG choose it; a
  // locale that is named but not installed, by its name) is UTF-8, or whose
  // locale is bare (C, POSIX, none), or a Windows console at a code page other
  // than Shift-JIS's. Elsewhere texts go as Shift-JIS: to files and pipes as
  // they are.
  [[nodiscard]] bool showsUtf8() const { return shows_utf8_; }

  // To a Windows console, as Unicode converted from the texts' encoding, so
  // that it reads right at any code page; anywhere else, the bytes as they are.
  [[nodiscard]] bool writeAll(const char* bytes, std::size_t count) override;

 private:
  HostFile stream_;
  bool shows_utf8_ = false;
#ifdef _WIN32
  bool is_console_ = false;
  unsigned code_page_ = 0;  // of the bytes written, when shown as Unicode
  // The first bytes of a character whose last byte has not been written yet.
  char held_[3] = {};
  std::uint8_t held_count_ = 0;
#endif
};

// Whether standard input and output are a console (a Windows console, or a
// POSIX terminal), and how many processes are attached to a Windows console
// window (none on POSIX, which has no such window).
struct ConsoleFacts {
  bool input_is_console = false;
  bool output_is_console = false;
  unsigned attached_processes = 0;
};
[[nodiscard]] ConsoleFacts standardConsoleFacts();

// Whether the tool, before it ends, waits for Enter so that its last message
// can be read: only in a console window that Windows made for this one run
// (the tool was started from Explorer), where it is the only process attached
// and standard input and output are that console. The window closes as the
// tool ends, taking the message with it. Started from cmd, PowerShell, a
// terminal or a script, or with either stream redirected, the tool never waits.
[[nodiscard]] inline bool waitsForEnterBeforeClosing(bool message_shown,
                                                     const ConsoleFacts& console) {
  return message_shown && console.input_is_console && console.output_is_console &&
         console.attached_processes == 1;
}

}  // namespace kavro
