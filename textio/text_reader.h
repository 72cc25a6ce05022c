// TextReader: reads DOS text from a file, standard input or any ByteSource.
//
// Translation, the same wherever the underlying reads fall: the input ends at
// its first Ctrl-Z (0x1A) byte, every CR before it is dropped, and every other
// byte, NUL included, is delivered unchanged. Lines end with LF.
//
// Raw input is read in blocks of kBlockSize bytes; a read error ends the input
// and is reported by every later read.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "textio/byte_stream.h"
#include "textio/host_file.h"

namespace kavro {

enum class ReadStatus {
  kLine,   // bytes were delivered
  kEnd,    // the input had ended before any byte of this read
  kError,  // a read error occurred; nothing more will be delivered
};

struct LineRead {
  ReadStatus status = ReadStatus::kEnd;
  std::size_t length = 0;  // bytes delivered, NUL bytes included
};

enum class NameStatus { kName, kEnd, kTooLong, kError };

struct NameRead {
  NameStatus status = NameStatus::kEnd;
  std::size_t length = 0;
};

class TextReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // A reader with no input: it reports the end until open() succeeds.
  TextReader();
  // A reader over `source`, which must outlive it.
  explicit TextReader(ByteSource& source);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the existing file `name` for reading. False for every kind of
  // failure, including a name that holds a NUL byte; nothing is created.
  [[nodiscard]] bool open(std::string_view name);

  // Copies translated bytes into `buffer` until it has copied an LF (kept),
  // or capacity - 1 bytes, or the input ended; then stores a NUL after them.
  // `capacity` is at least 2.
  [[nodiscard]] LineRead readLine(char* buffer, std::size_t capacity);

  // Reads one name: translated bytes up to an LF or the end of input; the LF
  // is consumed, not stored, and a NUL follows the name. A name that does not
  // fit in capacity - 1 bytes is consumed whole but reported kTooLong, so the
  // next read starts after it. kEnd leaves `buffer` untouched.
  [[nodiscard]] NameRead readName(char* buffer, std::size_t capacity);

  // Releases the opened file; a reader over a borrowed source just stops.
  void close();

  // The opened file (empty when reading from a borrowed source).
  const HostFile& file() const { return file_; }

 private:
  // Makes translated bytes available; false when the input has ended.
  bool refill();
  // Translates the raw bytes now in the block, returning how many remain.
  std::size_t translate(std::size_t raw_count);

  HostFile file_;
  ByteSource* source_ = nullptr;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace kavro
