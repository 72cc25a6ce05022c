#include "textio/text_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "textio/text_reader.h"

namespace kavro {

TextWriter::TextWriter() : buffer_(new char[kBufferSize + kScanSlack]) { failed_ = true; }

TextWriter::TextWriter(ByteSink& sink)
    : sink_(&sink), buffer_(new char[kBufferSize + kScanSlack]) {}

TextWriter::~TextWriter() { (void)flush(); }

CreateResult TextWriter::create(std::string_view name, const TextReader& input) {
  (void)close();
  if (name.find('\0') != std::string_view::npos) return CreateResult::kCannotCreate;
  HostFile candidate;
  if (!candidate.openForWriting(std::string(name).c_str())) {
    return CreateResult::kCannotCreate;
  }
  if (candidate.isSameFileAs(input.file())) return CreateResult::kSameFileAsInput;
  if (!candidate.emptyIfRegularFile()) return CreateResult::kCannotCreate;
  file_ = std::move(candidate);
  sink_ = &file_;
  failed_ = false;
  return CreateResult::kCreated;
}

void TextWriter::write(std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const char* lf = static_cast<const char*>(std::memchr(at, '\n', end - at));
    if (lf == nullptr) {
      writeUnbroken(std::string_view(at, end - at));
      return;
    }
    writeUnbroken(std::string_view(at, lf - at));
    endLine();
    at = lf + 1;
  }
}

void TextWriter::writeLine(std::string_view text) {
  write(text);
  endLine();
}

void TextWriter::writeUnbroken(std::string_view text) {
  if (text.size() <= capacity_ - used_) {
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  } else {
    append(text.data(), text.size());
  }
}

void TextWriter::append(const char* bytes, std::size_t count) {
  while (count > 0) {
    if (used_ == capacity_) drain();
    std::size_t take = std::min(count, capacity_ - used_);
    std::memcpy(buffer_.get() + used_, bytes, take);
    used_ += take;
    bytes += take;
    count -= take;
  }
}

char* TextWriter::reserve(std::size_t kept, std::size_t more) {
  if (capacity_ - used_ >= kept + more) return buffer_.get() + used_;
  // Write out what is committed and move the kept bytes to the front.
  const std::size_t kept_at = used_;
  drain();
  std::memmove(buffer_.get(), buffer_.get() + kept_at, kept);
  if (capacity_ < kept + more) {  // an entry longer than the buffer
    std::size_t grown = std::max(kept + more, 2 * capacity_);
    std::unique_ptr<char[]> bigger(new char[grown + kScanSlack]);
    std::memcpy(bigger.get(), buffer_.get(), kept);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  }
  return buffer_.get();
}

void TextWriter::drain() {
  if (!failed_ && used_ > 0 && !sink_->writeAll(buffer_.get(), used_)) failed_ = true;
  used_ = 0;
}

bool TextWriter::flush() {
  drain();
  return !failed_;
}

bool TextWriter::close() {
  bool ok = flush();
  if (sink_ == &file_) ok = file_.close() && ok;
  sink_ = nullptr;
  failed_ = true;  // closed: nothing more is written
  return ok;
}

}  // namespace kavro
