// The seams between the text streams and what lies beneath them: a host file,
// a standard stream, or memory in tests.
//
// A ByteSource delivers raw bytes in whatever pieces it likes; a ByteSink takes
// them whole or reports that it could not.
#pragma once

#include <cstddef>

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
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // On success all `count` bytes were taken; on failure an unknown prefix was.
  [[nodiscard]] virtual bool writeAll(const char* bytes, std::size_t count) = 0;
};

}  // namespace kavro
