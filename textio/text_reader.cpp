#include "textio/text_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kavro {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kSub = '\x1a';

// Removes every CR from bytes[0, count) in place; returns the new count.
std::size_t removeCarriageReturns(char* bytes, std::size_t count) {
  char* end = bytes + count;
  char* out = static_cast<char*>(std::memchr(bytes, kCr, count));
  if (out == nullptr) return count;
  const char* in = out + 1;
  while (in < end) {
    const char* cr = static_cast<const char*>(std::memchr(in, kCr, end - in));
    const char* stop = cr ? cr : end;
    std::memmove(out, in, stop - in);
    out += stop - in;
    in = cr ? cr + 1 : end;
  }
  return out - bytes;
}

}  // namespace

TextReader::TextReader() : block_(new char[kBlockSize]) { ended_ = true; }

TextReader::TextReader(ByteSource& source)
    : source_(&source), block_(new char[kBlockSize]) {}

bool TextReader::open(std::string_view name) {
  close();
  if (name.find('\0') != std::string_view::npos) return false;
  if (!file_.openForReading(std::string(name).c_str())) return false;
  source_ = &file_;
  ended_ = false;
  failed_ = false;
  return true;
}

void TextReader::close() {
  (void)file_.close();  // nothing was written through it: nothing to lose
  source_ = nullptr;
  pos_ = end_ = 0;
  ended_ = true;
}

std::size_t TextReader::translate(std::size_t raw_count) {
  char* bytes = block_.get();
  if (const void* sub = std::memchr(bytes, kSub, raw_count)) {
    raw_count = static_cast<const char*>(sub) - bytes;
    ended_ = true;  // nothing from the Ctrl-Z on is ever read
  }
  return removeCarriageReturns(bytes, raw_count);
}

bool TextReader::refill() {
  while (pos_ == end_) {
    if (ended_) return false;
    ReadResult got = source_->readSome(block_.get(), kBlockSize);
    if (got.failed || got.count == 0) {
      failed_ = got.failed;
      ended_ = true;
      return false;
    }
    pos_ = 0;
    end_ = translate(got.count);
  }
  return true;
}

LineRead TextReader::readLine(char* buffer, std::size_t capacity) {
  std::size_t copied = 0;
  bool ended_by_lf = false;
  while (!ended_by_lf && copied < capacity - 1 && refill()) {
    const char* from = block_.get() + pos_;
    std::size_t take = std::min(end_ - pos_, capacity - 1 - copied);
    if (const void* lf = std::memchr(from, kLf, take)) {
      take = static_cast<const char*>(lf) - from + 1;
      ended_by_lf = true;
    }
    std::memcpy(buffer + copied, from, take);
    pos_ += take;
    copied += take;
  }
  buffer[copied] = '\0';
  if (failed_) return {ReadStatus::kError, 0};
  return {copied == 0 ? ReadStatus::kEnd : ReadStatus::kLine, copied};
}

NameRead TextReader::readName(char* buffer, std::size_t capacity) {
  std::size_t seen = 0;
  bool ended_by_lf = false;
  while (!ended_by_lf && refill()) {
    const char* from = block_.get() + pos_;
    std::size_t take = end_ - pos_;
    std::size_t consumed = take;
    if (const void* lf = std::memchr(from, kLf, take)) {
      take = static_cast<const char*>(lf) - from;
      consumed = take + 1;
      ended_by_lf = true;
    }
    if (seen < capacity - 1) {
      std::memcpy(buffer + seen, from, std::min(take, capacity - 1 - seen));
    }
    seen += take;
    pos_ += consumed;
  }
  if (failed_) return {NameStatus::kError, 0};
  if (seen == 0 && !ended_by_lf) return {NameStatus::kEnd, 0};
  if (seen > capacity - 1) {
    buffer[capacity - 1] = '\0';
    return {NameStatus::kTooLong, 0};
  }
  buffer[seen] = '\0';
  return {NameStatus::kName, seen};
}

}  // namespace kavro
