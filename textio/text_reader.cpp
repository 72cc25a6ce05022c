// SPDX-License-Identifier: MIT
// TextReader: the block, the look-ahead, and names, translated as every
// other text is.
#include "textio/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textio/block_translator.h"
#include "textio/dos_bytes.h"

namespace kavro {

TextReader::TextReader(ByteSource& source, std::size_t block_size, ScanPath path)
    : source_(source),
      block_size_(block_size == 0 ? 1 : block_size),
      path_(path),
      block_(new char[block_size_ + 1 + kScanSlack]) {
  block_[0] = dos::kCtrlZ;  // the sentinel of the empty block
}

void TextReader::endInputAt(std::size_t at) {
  ended_ = true;
  pos_ = end_ = at;
  block_[at] = dos::kCtrlZ;
}

bool TextReader::refill(std::size_t read_size) {
  if (ended_) return false;
  ReadResult got = source_.readSome(block_.get(), std::min(read_size, block_size_));
  if (got.failed || got.count == 0) {
    failed_ = got.failed;
    source_ended_ = true;
    endInputAt(0);
    return false;
  }
  consumed_ += got.count;
  source_mid_line_ = block_[got.count - 1] != dos::kLf;
  pos_ = 0;
  end_ = got.count;
  block_[end_] = dos::kCtrlZ;  // the sentinel that stops every scan at the block's end
  return true;
}

void TextReader::dropRestOfSourceLine() {
  const std::size_t read_size = std::min(source_.lineSafeReadSize(), block_size_);
  // Once the source has said its input ended, nothing more is asked of it:
  // a terminal would wait for another key.
  while (source_mid_line_ && !source_ended_) {
    const ReadResult got = source_.readSome(block_.get(), read_size);
    if (got.failed || got.count == 0) {
      source_ended_ = true;
      break;
    }
    consumed_ += got.count;
    source_mid_line_ = block_[got.count - 1] != dos::kLf;
  }
  pos_ = end_ = 0;  // an ended input stays ended
  block_[0] = dos::kCtrlZ;
}

TextReader::LinePiece TextReader::nextPiece(char* text, std::size_t max_bytes,
                                            std::size_t read_size) {
  for (;;) {
    if (pos_ == end_ && !refill(read_size)) {
      return {failed_ ? ReadStatus::kError : ReadStatus::kEnd, {}, false};
    }
    // At most `max_bytes` raw bytes, which give no more text than that: a
    // Ctrl-Z put after them stops the translation there.
    char* const start = block_.get() + pos_;
    const std::size_t reach = std::min(max_bytes, end_ - pos_);
    const char after_reach = start[reach];
    start[reach] = dos::kCtrlZ;
    char* out = text;
    const char* stop = translateLine(path_, start, out);
    start[reach] = after_reach;
    const std::string_view piece(text, static_cast<std::size_t>(out - text));
    pos_ += static_cast<std::size_t>(stop - start);
    if (stop != start + reach) {
      if (*stop == dos::kLf) {
        ++pos_;
        return {ReadStatus::kLine, piece, true};
      }
      endInputAt(pos_);  // a Ctrl-Z
    }
    if (!piece.empty()) return {ReadStatus::kLine, piece, false};
  }
}

FillStatus TextReader::fill() {
  if (pos_ < end_ || refill(block_size_)) return FillStatus::kWaiting;
  return failed_ ? FillStatus::kError : FillStatus::kEnd;
}

void TextReader::consume(const char* stop) {
  const std::size_t at = static_cast<std::size_t>(stop - block_.get());
  if (at == end_) {
    pos_ = end_;  // the sentinel: the whole block is used
  } else {
    endInputAt(at);  // a real Ctrl-Z
  }
}

bool TextReader::canReadAhead() const { return !ended_ && source_.canReadAt(); }

ReadResult TextReader::readAhead(std::uint64_t offset, char* buffer, std::size_t capacity) {
  if (!canReadAhead()) return {0, true};
  return source_.readAt(consumed_ + offset, buffer, capacity);
}

NameRead TextReader::readName(char* buffer, std::size_t capacity) {
  const std::size_t line_safe_read_size = source_.lineSafeReadSize();
  char piece_room[kNamePieceSize + scan::kSlack];
  std::size_t length = 0;
  bool read_any = false;
  for (;;) {
    // At most one byte more than fits, which is enough to know it is too long.
    const std::size_t wanted = std::min(capacity - length, kNamePieceSize);
    LinePiece piece = nextPiece(piece_room, wanted, line_safe_read_size);
    if (piece.status == ReadStatus::kError) return {NameStatus::kError, 0};
    if (piece.status == ReadStatus::kEnd) break;
    read_any = true;
    if (length + piece.text.size() >= capacity) return {NameStatus::kTooLong, 0};
    std::memcpy(buffer + length, piece.text.data(), piece.text.size());
    length += piece.text.size();
    if (piece.ends_line) break;
  }
  if (!read_any) return {NameStatus::kEnd, 0};
  buffer[length] = '\0';
  return {NameStatus::kName, length};
}

}  // namespace kavro
