// SPDX-License-Identifier: MIT
// TextReader: the book's raw DOS text, in blocks, from a ByteSource that it
// borrows (the book's source, memory in tests). It only fills, hands out and
// reads ahead; the caller translates (the conversion, and the look-ahead of a
// long entry). The console's lines have a reader of their own
// (textio/line_reader.h).
//
// Raw input is read in blocks (kBlockSize bytes unless the maker says
// otherwise): fill() makes one wait, waiting() hands out its raw bytes,
// consume() says how far they were used (to their end, or to a Ctrl-Z, which
// ends the input), and readAhead() looks further on without moving. A read
// error ends the input and is reported by every later fill().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/byte_stream.h"
#include "scan/common.h"

namespace kavro {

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
  // stands. `block_size` (> 0) is the most it asks of its source at once.
  explicit TextReader(ByteSource& source, std::size_t block_size = kBlockSize);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Bulk reading, for callers that translate raw input themselves. fill()
  // makes sure that raw input is waiting, reading a block if none is;
  // waiting() is that input. consume() then takes it up to `stop`: either the
  // end of the waiting bytes, or a Ctrl-Z among them, which ends the input
  // there.
  [[nodiscard]] FillStatus fill();
  // As fill(), then reads on until the block is full or the input ends: the
  // first bytes of a pipe are then more than its first handful. An error on
  // the way loses the block.
  [[nodiscard]] FillStatus fillWhole();
  RawBytes waiting() const { return {block_.get() + pos_, block_.get() + end_}; }
  void consume(const char* stop);

  // Reading further ahead without moving the stream, where the source can
  // be read again at an offset (a regular file): readAhead() delivers the raw
  // bytes that come `offset` bytes after the waiting ones, as readSome()
  // would, and fails where canReadAhead() is false.
  [[nodiscard]] bool canReadAhead() const;
  [[nodiscard]] ReadResult readAhead(std::uint64_t offset, char* buffer, std::size_t capacity);

 private:
  // Reads the next raw block; false when the input has ended.
  bool refill();
  // Ends the input at raw position `at` of the block, as a Ctrl-Z there does.
  void endInputAt(std::size_t at);

  ByteSource& source_;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;  // raw bytes, a Ctrl-Z sentinel at end_
  std::size_t pos_ = 0;            // the next raw byte to translate
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;  // raw bytes taken from the source so far
  bool ended_ = false;          // no more text: the source's end, a Ctrl-Z or an error
  bool source_ended_ = false;   // the source said its input ended: it is not asked again
  bool failed_ = false;
};

}  // namespace kavro
