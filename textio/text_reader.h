// SPDX-License-Identifier: MIT
// TextReader: reads DOS text from a ByteSource that it borrows (a file the
// caller opened, standard input, memory in tests).
//
// Translation, the same wherever the underlying reads fall: the input ends at
// its first Ctrl-Z (0x1A) byte, every CR before it is dropped, and every other
// byte, NUL included, is delivered unchanged. Lines end with LF.
//
// Raw input is read in blocks (kBlockSize bytes unless the maker says
// otherwise). Bulk callers translate blocks on their own: fill() makes one
// wait, waiting() hands out its raw bytes, consume() says how far they were
// used, and readAhead() looks further on without moving. readName()
// translates one name itself, many bytes at a time on the scanning path the
// reader is given, and never reads past the name's line end. A read error
// ends the input and is reported by every later read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "host/byte_stream.h"
#include "scan/common.h"
#include "scan/scan_path.h"

namespace kavro {

enum class NameStatus { kName, kEnd, kTooLong, kError };

// What fill() found: raw input waiting to be translated, or that none will come.
enum class FillStatus { kWaiting, kEnd, kError };

// Raw bytes of the input, [begin, end). A Ctrl-Z sentinel stands at `end`,
// and TextReader::kScanSlack bytes after it may be read: a scan that loads
// whole chunks stops at the sentinel at the latest.
struct RawBytes {
  const char* begin;
  const char* end;
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

struct NameRead {
  NameStatus status = NameStatus::kEnd;
  std::size_t length = 0;
};

class TextReader {
 public:
  // Large enough that a book is read in few system calls, whose own cost
  // counts: blocks of 256 KiB take less system time than blocks of 128 KiB,
  // and much less than blocks of 32 KiB.
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static constexpr std::size_t kScanSlack = scan::kSlack;
  // The block holds its bytes, the sentinel after them, and kScanSlack more:
  // a chunk loaded at the sentinel, narrow or wide, must stay inside it.
  static_assert(1 + kScanSlack >= scan::kWideChunkSize);

  // A reader over `source`, which must outlive it and is read from where it
  // stands. `block_size` (> 0) is the most it asks of its source at once;
  // `path`, which this processor must have, scans names.
  explicit TextReader(ByteSource& source, std::size_t block_size = kBlockSize,
                      ScanPath path = pickScanPath());
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Bulk reading, for callers that translate raw input themselves. fill()
  // makes sure that raw input is waiting, reading a block if none is;
  // waiting() is that input. consume() then takes it up to `stop`: either the
  // end of the waiting bytes, or a Ctrl-Z among them, which ends the input
  // there.
  [[nodiscard]] FillStatus fill();
  RawBytes waiting() const { return {block_.get() + pos_, block_.get() + end_}; }
  void consume(const char* stop);

  // Reading further ahead without moving the stream, where the source can
  // be read again at an offset (a regular file): readAhead() delivers the raw
  // bytes that come `offset` bytes after the waiting ones, as readSome()
  // would, and fails where canReadAhead() is false.
  [[nodiscard]] bool canReadAhead() const;
  [[nodiscard]] ReadResult readAhead(std::uint64_t offset, char* buffer, std::size_t capacity);

  // Reads one name: translated bytes up to an LF or the end of input; the LF
  // is consumed, not stored, and a NUL follows the name. Nothing past the
  // LF is read from the source, so what follows stays there for others. A
  // name that does not fit in capacity - 1 bytes is reported kTooLong as soon
  // as its first byte too many arrives, and the rest of it is not read.
  // kEnd leaves `buffer` untouched.
  [[nodiscard]] NameRead readName(char* buffer, std::size_t capacity);

  // Drops what the source still holds of the line it last gave bytes of,
  // raw, past a Ctrl-Z too, up to and including its LF: typed at a terminal,
  // it would be read next by whatever reads there after the tool. Reads
  // nothing when that line has ended, or once the source has reported the
  // end of its input (at a terminal, the end is final: a Ctrl-D there would
  // otherwise be followed by a wait for another key); the block's waiting
  // bytes go too.
  void dropRestOfSourceLine();

 private:
  enum class ReadStatus {
    kLine,   // bytes were delivered
    kEnd,    // the input had ended before any byte of this read
    kError,  // a read error occurred; nothing more will be delivered
  };
  // A run of translated text from one line. `text` holds no CR and no LF;
  // `ends_line` says that the line's LF came right after it. With kLine, the
  // text is not empty or the line ends.
  struct LinePiece {
    ReadStatus status = ReadStatus::kEnd;
    std::string_view text;
    bool ends_line = false;
  };
  // The most text of a name that nextPiece() is asked for at once.
  static constexpr std::size_t kNamePieceSize = 256;

  // The next piece of the current line, put in `text`: at most `max_bytes`
  // bytes of text, and its line end only if fewer raw bytes than that came
  // before it; `text` has room for `max_bytes` plus scan::kSlack. The source
  // is asked for at most `read_size` bytes at a time.
  LinePiece nextPiece(char* text, std::size_t max_bytes, std::size_t read_size);
  // Reads the next raw block, of at most `read_size` bytes; false when the
  // input has ended.
  bool refill(std::size_t read_size);
  // Ends the input at raw position `at` of the block, as a Ctrl-Z there does.
  void endInputAt(std::size_t at);

  ByteSource& source_;
  std::size_t block_size_;
  ScanPath path_;
  std::unique_ptr<char[]> block_;  // raw bytes, a Ctrl-Z sentinel at end_
  std::size_t pos_ = 0;            // the next raw byte to translate
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;    // raw bytes taken from the source so far
  bool source_mid_line_ = false;  // the last raw byte taken was no LF
  bool ended_ = false;            // no more text: the source's end, a Ctrl-Z or an error
  bool source_ended_ = false;     // the source itself reported its end or an error
  bool failed_ = false;
};

}  // namespace kavro
