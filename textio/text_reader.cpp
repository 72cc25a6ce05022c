// SPDX-License-Identifier: MIT
// TextReader: the block and the look-ahead.
#include "textio/text_reader.h"

#include <algorithm>
#include <cstdint>

#include "base/invariant.h"
#include "textio/dos_bytes.h"

namespace kavro {

TextReader::TextReader(ByteSource& source, std::size_t block_size)
    : source_(source),
      block_size_(block_size == 0 ? 1 : block_size),
      // Zeroed once, so that a scan's loads past the sentinel see written bytes.
      block_(new char[block_size_ + 1 + kScanSlack]()) {
  block_[0] = dos::kCtrlZ;  // the sentinel of the empty block
}

void TextReader::endInputAt(std::size_t at) {
  ended_ = true;
  pos_ = end_ = at;
  block_[at] = dos::kCtrlZ;
}

bool TextReader::refill() {
  if (ended_) return false;
  if (source_ended_) {
    endInputAt(0);
    return false;
  }
  const ReadResult got = source_.readSome(block_.get(), block_size_);
  if (got.failed || got.count == 0) {
    failed_ = got.failed;
    endInputAt(0);
    return false;
  }
  consumed_ += got.count;
  pos_ = 0;
  end_ = got.count;
  block_[end_] = dos::kCtrlZ;  // the sentinel that stops every scan at the block's end
  return true;
}

FillStatus TextReader::fill() {
  if (pos_ < end_ || refill()) return FillStatus::kWaiting;
  return failed_ ? FillStatus::kError : FillStatus::kEnd;
}

FillStatus TextReader::fillWhole() {
  const FillStatus status = fill();
  while (status == FillStatus::kWaiting && end_ < block_size_ && !source_ended_) {
    const ReadResult got = source_.readSome(block_.get() + end_, block_size_ - end_);
    if (got.failed) {
      failed_ = true;
      endInputAt(0);
      return FillStatus::kError;
    }
    if (got.count == 0) {
      source_ended_ = true;
      break;
    }
    consumed_ += got.count;
    end_ += got.count;
    block_[end_] = dos::kCtrlZ;
  }
  return status;
}

void TextReader::consume(const char* stop) {
  const std::size_t at = static_cast<std::size_t>(stop - block_.get());
  // A scan of the waiting bytes stops at the sentinel or at a Ctrl-Z before it.
  KAVRO2CSV_INVARIANT(stop >= block_.get() + pos_ && at <= end_ && block_[at] == dos::kCtrlZ);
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

}  // namespace kavro
