#include "textio/text_reader.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "textio/byte_scan.h"

namespace kavro {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kSub = '\x1a';

bool endsText(char byte) { return byte == kCr || byte == kLf || byte == kSub; }

// The first CR, LF or Ctrl-Z at or after `in`, or `in + max_bytes` if that
// comes first. A Ctrl-Z must follow within reach (the block's sentinel).
const char* findTextEnd(const char* in, std::size_t max_bytes) {
  const char* const limit = max_bytes < TextReader::kBlockSize
                                ? in + max_bytes
                                : nullptr;
  for (;;) {
    std::uint32_t controls = scan::matchControlBytes(scan::load(in));
    in += controls == 0 ? scan::kChunkSize : scan::firstHit(controls);
    if (limit != nullptr && in >= limit) return limit;
    if (controls == 0) continue;
    if (endsText(*in)) return in;
    ++in;  // another control byte (NUL, TAB...) is text
  }
}

}  // namespace

TextReader::TextReader() : block_(new char[kBlockSize + 1 + kScanSlack]) { endInputAt(0); }

TextReader::TextReader(ByteSource& source) : block_(new char[kBlockSize + 1 + kScanSlack]) {
  readFrom(source);
}

void TextReader::readFrom(ByteSource& source) {
  close();
  start(source);
}

void TextReader::start(ByteSource& source) {
  source_ = &source;
  pos_ = end_ = 0;
  block_[0] = kSub;
  ended_ = false;
  failed_ = false;
}

bool TextReader::open(std::string_view name) {
  close();
  if (name.find('\0') != std::string_view::npos) return false;
  if (!file_.openForReading(std::string(name).c_str())) return false;
  start(file_);
  return true;
}

void TextReader::close() {
  (void)file_.close();  // nothing was written through it: nothing to lose
  source_ = nullptr;
  endInputAt(0);
}

void TextReader::endInputAt(std::size_t at) {
  ended_ = true;
  pos_ = end_ = at;
  block_[at] = kSub;
}

bool TextReader::refill() {
  if (ended_) return false;
  ReadResult got = source_->readSome(block_.get(), kBlockSize);
  if (got.failed || got.count == 0) {
    failed_ = got.failed;
    endInputAt(0);
    return false;
  }
  pos_ = 0;
  end_ = got.count;
  block_[end_] = kSub;  // the sentinel that stops every scan at the block's end
  return true;
}

LinePiece TextReader::readPiece(std::size_t max_bytes) {
  for (;;) {
    if (pos_ == end_ && !refill()) {
      return {failed_ ? ReadStatus::kError : ReadStatus::kEnd, {}, false};
    }
    const char* start = block_.get() + pos_;
    const char* in = findTextEnd(start, max_bytes);
    std::string_view text(start, static_cast<std::size_t>(in - start));
    std::size_t raw_at = pos_ + text.size();
    if (text.size() == max_bytes) {
      pos_ = raw_at;
      return {ReadStatus::kLine, text, false};
    }
    if (*in == kLf) {
      pos_ = raw_at + 1;
      return {ReadStatus::kLine, text, true};
    }
    if (*in == kCr) {
      pos_ = raw_at + 1;  // dropped; the text goes on after it
    } else if (raw_at == end_) {
      pos_ = raw_at;  // the sentinel: the block is used up
    } else {
      endInputAt(raw_at);  // a real Ctrl-Z
    }
    if (!text.empty()) return {ReadStatus::kLine, text, false};
  }
}

ReadStatus TextReader::fill() {
  if (pos_ < end_ || refill()) return ReadStatus::kLine;
  return failed_ ? ReadStatus::kError : ReadStatus::kEnd;
}

void TextReader::stopCopyAt(const char* sub) {
  std::size_t at = static_cast<std::size_t>(sub - block_.get());
  if (at == end_) {
    pos_ = end_;  // the sentinel: the whole block is used
  } else {
    endInputAt(at);  // a real Ctrl-Z
  }
}

LineRead TextReader::readLine(char* buffer, std::size_t capacity) {
  std::size_t copied = 0;
  while (copied < capacity - 1) {
    LinePiece piece = readPiece(capacity - 1 - copied);
    if (piece.status == ReadStatus::kError) {
      buffer[0] = '\0';
      return {ReadStatus::kError, 0};
    }
    if (piece.status == ReadStatus::kEnd) break;
    std::memcpy(buffer + copied, piece.text.data(), piece.text.size());
    copied += piece.text.size();
    if (piece.ends_line) {
      buffer[copied++] = kLf;
      break;
    }
  }
  buffer[copied] = '\0';
  return {copied == 0 ? ReadStatus::kEnd : ReadStatus::kLine, copied};
}

NameRead TextReader::readName(char* buffer, std::size_t capacity) {
  std::size_t length = 0;  // of the whole name, even past the capacity
  bool read_any = false;
  for (;;) {
    LinePiece piece = readPiece();
    if (piece.status == ReadStatus::kError) return {NameStatus::kError, 0};
    if (piece.status == ReadStatus::kEnd) break;
    read_any = true;
    if (length + piece.text.size() < capacity) {
      std::memcpy(buffer + length, piece.text.data(), piece.text.size());
    }
    length += piece.text.size();
    if (piece.ends_line) break;
  }
  if (!read_any) return {NameStatus::kEnd, 0};
  if (length >= capacity) {
    buffer[capacity - 1] = '\0';
    return {NameStatus::kTooLong, 0};
  }
  buffer[length] = '\0';
  return {NameStatus::kName, length};
}

}  // namespace kavro
