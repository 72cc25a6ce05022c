// SPDX-License-Identifier: MIT
// LineReader: names translated as every other text is, the rest of a line,
// and Enter.
#include "textio/line_reader.h"

#include <algorithm>
#include <cstring>

#include "textio/block_translator.h"
#include "textio/dos_bytes.h"

namespace kavro {

LineReader::LineReader(ByteSource& source, ScanPath path)
    : source_(source), path_(path), read_size_(std::min(source.lineSafeReadSize(), kBlockSize)) {
  block_[0] = dos::kCtrlZ;  // the sentinel of the empty block
}

void LineReader::endTextAt(std::size_t at) {
  text_ended_ = true;
  pos_ = end_ = at;
  block_[at] = dos::kCtrlZ;
}

bool LineReader::refill() {
  if (text_ended_) return false;
  const ReadResult got = source_.readSome(block_, read_size_);
  if (got.failed || got.count == 0) {
    failed_ = got.failed;
    source_ended_ = true;
    endTextAt(0);
    return false;
  }
  mid_line_ = block_[got.count - 1] != dos::kLf;
  pos_ = 0;
  end_ = got.count;
  block_[end_] = dos::kCtrlZ;  // the sentinel that stops every scan at the block's end
  return true;
}

LineReader::LinePiece LineReader::nextPiece(char* text, std::size_t max_bytes) {
  for (;;) {
    if (pos_ == end_ && !refill()) {
      return {failed_ ? ReadStatus::kError : ReadStatus::kEnd, {}, false};
    }
    // At most `max_bytes` raw bytes, which give no more text than that: a
    // Ctrl-Z put after them stops the translation there.
    char* const start = block_ + pos_;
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
      endTextAt(pos_);  // a Ctrl-Z
    }
    if (!piece.empty()) return {ReadStatus::kLine, piece, false};
  }
}

NameRead LineReader::readName(char* buffer, std::size_t capacity) {
  char piece_room[kNamePieceSize + scan::kSlack] = {};
  std::size_t length = 0;
  bool read_any = false;
  for (;;) {
    // At most one byte more than fits, which is enough to know it is too long;
    // with no room even for the NUL (a capacity of 0), that one byte.
    const std::size_t wanted =
        std::max<std::size_t>(1, std::min(capacity - length, kNamePieceSize));
    const LinePiece piece = nextPiece(piece_room, wanted);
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

void LineReader::dropRestOfLine() {
  // Once the source has said its input ended, nothing more is asked of it:
  // a terminal would wait for another key.
  while (mid_line_ && !source_ended_) {
    const ReadResult got = source_.readSome(block_, read_size_);
    if (got.failed || got.count == 0) {
      source_ended_ = true;
      break;
    }
    mid_line_ = block_[got.count - 1] != dos::kLf;
  }
  pos_ = end_ = 0;  // ended text stays ended
  block_[0] = dos::kCtrlZ;
}

void LineReader::waitForEnter() {
  // Enter may already wait among the raw bytes read.
  const void* lf = std::memchr(block_ + pos_, dos::kLf, end_ - pos_);
  if (lf == nullptr) {
    mid_line_ = true;  // a line of its own: up to Enter
    dropRestOfLine();
    return;
  }
  pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - block_) + 1;
}

}  // namespace kavro
