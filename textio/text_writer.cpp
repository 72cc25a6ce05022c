// SPDX-License-Identifier: MIT
#include "textio/text_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace kavro {

TextWriter::TextWriter(std::size_t buffer_size)
    : capacity_(buffer_size == 0 ? 1 : buffer_size), buffer_(new char[capacity_ + kScanSlack]) {
  failed_ = true;
}

TextWriter::TextWriter(ByteSink& sink, std::size_t buffer_size) : TextWriter(buffer_size) {
  sink_ = &sink;
  failed_ = false;
}

TextWriter::~TextWriter() { (void)flush(); }

CreateResult TextWriter::create(std::string_view name) {
  (void)close();
  if (name.find('\0') != std::string_view::npos) return CreateResult::kCannotCreate;
  const std::string path(name);
  const HostFile::WriteOpen opened = file_.openForWriting(path.c_str());
  if (opened == HostFile::WriteOpen::kFailed) return CreateResult::kCannotCreate;
  sink_ = &file_;
  handed_on_ = 0;
  failed_ = false;
  return opened == HostFile::WriteOpen::kCreatedNew ? CreateResult::kCreatedNew
                                                    : CreateResult::kOpenedExisting;
}

bool TextWriter::emptyExisting() {
  if (sink_ == &file_ && file_.emptyIfRegularFile()) return true;
  failed_ = true;
  return false;
}

void TextWriter::write(std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const char* lf = static_cast<const char*>(std::memchr(at, dos::kLf, end - at));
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
  std::unique_ptr<char[]> bigger;
  std::size_t grown = capacity_;
  if (capacity_ < kept + more) {  // an entry longer than the buffer
    grown = std::max(kept + more, 2 * capacity_);
    bigger.reset(new (std::nothrow) char[grown + kScanSlack]);
    if (bigger == nullptr) return nullptr;
  }
  // Write out what is committed and move the kept bytes to the front.
  const std::size_t kept_at = used_;
  drain();
  if (bigger != nullptr) {
    std::memcpy(bigger.get(), buffer_.get() + kept_at, kept);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  } else {
    std::memmove(buffer_.get(), buffer_.get() + kept_at, kept);
  }
  return buffer_.get();
}

void TextWriter::drain() {
  if (!failed_ && used_ > 0) {
    if (sink_->writeAll(buffer_.get(), used_)) {
      handed_on_ += used_;
    } else {
      failed_ = true;
    }
  }
  used_ = 0;
}

bool TextWriter::cutBack(std::uint64_t length) {
  drain();
  if (sink_ == nullptr) return false;
  if (failed_) {
    // Bytes past handed_on_ may be a failed write's unknown prefix.
    (void)sink_->cutBack(std::min(length, handed_on_));
    return false;
  }
  if (!sink_->cutBack(length)) {
    failed_ = true;
    return false;
  }
  handed_on_ = length;
  return true;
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
