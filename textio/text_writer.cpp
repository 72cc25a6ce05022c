#include "textio/text_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "textio/text_reader.h"

namespace kavro {

TextWriter::TextWriter() : buffer_(new char[kBufferSize]) { failed_ = true; }

TextWriter::TextWriter(ByteSink& sink) : sink_(&sink), buffer_(new char[kBufferSize]) {}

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
      append(at, end - at);
      return;
    }
    append(at, lf - at);
    append("\r\n", 2);
    at = lf + 1;
  }
}

void TextWriter::writeLine(std::string_view text) {
  write(text);
  append("\r\n", 2);
}

void TextWriter::append(const char* bytes, std::size_t count) {
  while (count > 0) {
    if (used_ == kBufferSize) drain();
    std::size_t take = std::min(count, kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, bytes, take);
    used_ += take;
    bytes += take;
    count -= take;
  }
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
