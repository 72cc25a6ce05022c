// SPDX-License-Identifier: MIT
// The seams between the text streams and what lies beneath them: a host file,
// a standard stream, or memory in tests.
//
// A ByteSource delivers raw bytes in whatever pieces it likes; a ByteSink takes
// them whole or reports that it could not. Some sources can also be read again
// at any offset (a regular file), and some sinks can be cut back to a shorter
// length (a regular file); the others say they cannot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavro {

// count > 0: that many bytes were read. count == 0 and !failed: end of input.
// failed: the source reported an error; its input is lost from here on.
struct ReadResult {
  std::size_t count = 0;
  bool failed = false;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most `capacity` (> 0) bytes into `buffer`.
  [[nodiscard]] virtual ReadResult readSome(char* buffer, std::size_t capacity) = 0;

  // The most bytes that readSome() may be asked for without taking any past
  // the end of the current line: one, unless the source hands out a line at a
  // time (a Windows console), when reading more is also what keeps a
  // character's bytes together.
  [[nodiscard]] virtual std::size_t lineSafeReadSize() const { return 1; }

  // True when readAt() works: the bytes can be read again, at any offset.
  [[nodiscard]] virtual bool canReadAt() const { return false; }
  // Reads at most `capacity` (> 0) bytes from `offset` on, counted from the
  // first byte readSome() delivered, without moving where readSome() goes on.
  [[nodiscard]] virtual ReadResult readAt(std::uint64_t /*offset*/, char* /*buffer*/,
                                          std::size_t /*capacity*/) {
    return {0, true};
  }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // On success all `count` bytes were taken; on failure an unknown prefix was.
  [[nodiscard]] virtual bool writeAll(const char* bytes, std::size_t count) = 0;

  // True when cutBack() works.
  [[nodiscard]] virtual bool canCutBack() const { return false; }
  // Drops everything past the first `length` bytes written; writing goes on
  // from there. False when the sink could not do it.
  [[nodiscard]] virtual bool cutBack(std::uint64_t /*length*/) { return false; }
};

}  // namespace kavro
