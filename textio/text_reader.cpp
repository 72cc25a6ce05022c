// SPDX-License-Identifier: MIT
// TextReader: the block, the look-ahead, and the translation of names.
#include "textio/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "scan/kernels.h"
#include "textio/dos_bytes.h"

namespace kavro {
namespace {

using dos::kCr;
using dos::kLf;
constexpr char kSub = dos::kCtrlZ;

bool endsText(char byte) { return byte == kCr || byte == kLf || byte == kSub; }

// Control bytes are those up to Ctrl-Z: one test finds CR, LF and Ctrl-Z
// among them.
constexpr char kLastControlByte = kSub;
static_assert(kCr <= kLastControlByte && kLf <= kLastControlByte &&
              static_cast<unsigned char>(kLastControlByte) <= 0x7f);

// The first CR, LF or Ctrl-Z in [in, limit), or `limit` if there is none.
// Loads may reach a chunk past `limit`: the block's slack is there.
template <typename Narrow>
const char* findTextEnd(const char* in, const char* limit) {
  while (in < limit) {
    std::uint32_t controls = Narrow::matchUpTo(Narrow::load(in), kLastControlByte);
    if (controls == 0) {
      in += scan::kChunkSize;
      continue;
    }
    const char* at = in + scan::firstHit(controls);
    if (at >= limit) break;
    if (endsText(*at)) return at;
    in = at + 1;  // another control byte (NUL, TAB...) is text
  }
  return limit;
}

}  // namespace

TextReader::TextReader(ByteSource& source, std::size_t block_size, ScanPath path)
    : source_(source),
      block_size_(block_size == 0 ? 1 : block_size),
      path_(path),
      block_(new char[block_size_ + 1 + kScanSlack]) {
  block_[0] = kSub;  // the sentinel of the empty block
}

void TextReader::endInputAt(std::size_t at) {
  ended_ = true;
  pos_ = end_ = at;
  block_[at] = kSub;
}

bool TextReader::refill(std::size_t read_size) {
  if (ended_) return false;
  ReadResult got = source_.readSome(block_.get(), std::min(read_size, block_size_));
  if (got.failed || got.count == 0) {
    failed_ = got.failed;
    endInputAt(0);
    return false;
  }
  consumed_ += got.count;
  source_mid_line_ = block_[got.count - 1] != kLf;
  pos_ = 0;
  end_ = got.count;
  block_[end_] = kSub;  // the sentinel that stops every scan at the block's end
  return true;
}

void TextReader::dropRestOfSourceLine() {
  const std::size_t read_size = std::min(source_.lineSafeReadSize(), block_size_);
  while (source_mid_line_) {
    const ReadResult got = source_.readSome(block_.get(), read_size);
    if (got.failed || got.count == 0) break;
    consumed_ += got.count;
    source_mid_line_ = block_[got.count - 1] != kLf;
  }
  pos_ = end_ = 0;  // an ended input stays ended
  block_[0] = kSub;
}

TextReader::LinePiece TextReader::nextPiece(std::size_t max_bytes, std::size_t read_size) {
  for (;;) {
    if (pos_ == end_ && !refill(read_size)) {
      return {failed_ ? ReadStatus::kError : ReadStatus::kEnd, {}, false};
    }
    const char* start = block_.get() + pos_;
    const std::size_t reach = std::min(max_bytes, end_ - pos_);
    const char* stop = scan::withNarrowKernels(
        path_, [&](auto kernels) { return findTextEnd<decltype(kernels)>(start, start + reach); });
    std::string_view text(start, static_cast<std::size_t>(stop - start));
    pos_ += text.size();
    if (text.size() == max_bytes) return {ReadStatus::kLine, text, false};
    if (text.size() < reach) {  // stopped at a CR, an LF or a Ctrl-Z
      if (*stop == kLf) {
        ++pos_;
        return {ReadStatus::kLine, text, true};
      }
      if (*stop == kCr) {
        ++pos_;  // dropped; the text goes on after it
      } else {
        endInputAt(pos_);
      }
    }
    if (!text.empty()) return {ReadStatus::kLine, text, false};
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
  std::size_t length = 0;
  bool read_any = false;
  for (;;) {
    // At most one byte more than fits, which is enough to know it is too long.
    LinePiece piece = nextPiece(capacity - length, line_safe_read_size);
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
