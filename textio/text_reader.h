// TextReader: reads DOS text from a file, standard input or any ByteSource.
//
// Translation, the same wherever the underlying reads fall: the input ends at
// its first Ctrl-Z (0x1A) byte, every CR before it is dropped, and every other
// byte, NUL included, is delivered unchanged. Lines end with LF.
//
// Raw input is read in blocks of kBlockSize bytes and scanned many bytes at a
// time (see byte_scan.h). readBlock() translates a whole block at once, for bulk work; readPiece()
// hands out the text of one line without copying it. A read error ends the
// input and is reported by every later read.
#pragma once

#include <cstddef>
#include <limits>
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

// A run of translated text from one line. `text` holds no CR and no LF and
// stays valid until the next read; `ends_line` says that the line's LF came
// right after it. With kLine, the text is not empty or the line ends.
struct LinePiece {
  ReadStatus status = ReadStatus::kEnd;
  std::string_view text;
  bool ends_line = false;
};

// Translated text of a whole block: no CR, nothing from a Ctrl-Z on. With
// kLine the text is not empty; it stays valid until the next read, and
// kScanSlack bytes past its end may be read (their values mean nothing).
struct TextBlock {
  ReadStatus status = ReadStatus::kEnd;
  std::string_view text;
};

enum class NameStatus { kName, kEnd, kTooLong, kError };

struct NameRead {
  NameStatus status = NameStatus::kEnd;
  std::size_t length = 0;
};

class TextReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kScanSlack = 32;

  // A reader with no input: it reports the end until open() succeeds.
  TextReader();
  // A reader over `source`, which must outlive it.
  explicit TextReader(ByteSource& source);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the existing file `name` for reading. False for every kind of
  // failure, including a name that holds a NUL byte; nothing is created.
  [[nodiscard]] bool open(std::string_view name);

  // The next piece of the current line: at most `max_bytes` bytes of text,
  // and its line end only if the text is shorter than that.
  [[nodiscard]] LinePiece readPiece(std::size_t max_bytes = kNoLimit);

  // Translates the rest of the current block of input (reading the next one
  // when none is left) and hands it out whole.
  [[nodiscard]] TextBlock readBlock();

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
  static const char* translate(const char* in, char*& out);
  // Reads the next raw block; false when the input has ended.
  bool refill();
  // Ends the input at raw position `at` of the block, as a Ctrl-Z there does.
  void endInputAt(std::size_t at);

  HostFile file_;
  ByteSource* source_ = nullptr;
  std::unique_ptr<char[]> block_;  // raw bytes, a Ctrl-Z sentinel at end_
  std::unique_ptr<char[]> text_;   // what readBlock() hands out
  std::size_t pos_ = 0;            // the next raw byte to translate
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace kavro
