// SPDX-License-Identifier: MIT
// TextWriter: the buffer, line ends, output built in place, and cut-back.
#include "textio/text_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace kavro {

// A size of 0 becomes 1, since append() could never make progress with no room. The slack lies
// outside capacity_, so it never counts as free space.
TextWriter::TextWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink),
      capacity_(buffer_size == 0 ? 1 : buffer_size),
      buffer_(new char[capacity_ + kScanSlack]) {}

TextWriter::~TextWriter() { (void)flush(); }

// Splits the text at each LF and sends the pieces through writeUnbroken(). A CR already before an
// LF stays, so "A\r\nB" becomes "A\r\r\nB".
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
    // Draining empties the buffer even after a failure, so `take` is at least 1 and the loop ends.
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
    // At least doubling keeps repeated growth rare: from 65536, a need of 65537 gives 131072, but
    // 131077 gives exactly that.
    grown = std::max(kept + more, 2 * capacity_);
    bigger.reset(new (std::nothrow) char[grown + kScanSlack]);
    // Must come before drain(), so that a failed allocation leaves buffer and counts untouched.
    if (bigger == nullptr) return nullptr;
  }
  // Write out what is committed and move the kept bytes to the front.
  const std::size_t kept_at = used_;
  // Resets used_ but leaves the bytes in place, so the kept ones are still at kept_at.
  drain();
  if (bigger != nullptr) {
    std::memcpy(bigger.get(), buffer_.get() + kept_at, kept);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  } else {
    // The two ranges may overlap, which memcpy does not allow.
    std::memmove(buffer_.get(), buffer_.get() + kept_at, kept);
  }
  return buffer_.get();
}

void TextWriter::drain() {
  if (!failed_ && used_ > 0) {
    if (sink_.writeAll(buffer_.get(), used_)) {
      handed_on_ += used_;
    } else {
      failed_ = true;
    }
  }
  // Also after a failure: this is how a failed writer drops its output.
  used_ = 0;
}

bool TextWriter::cutBack(std::uint64_t length) {
  drain();
  if (failed_) {
    // Bytes past handed_on_ may be a failed write's unknown prefix.
    (void)sink_.cutBack(std::min(length, handed_on_));
    return false;
  }
  if (!sink_.cutBack(length)) {
    failed_ = true;
    return false;
  }
  // used_ is 0 after drain(), so position() now equals `length`.
  handed_on_ = length;
  return true;
}

bool TextWriter::flush() {
  drain();
  return !failed_;
}

}  // namespace kavro
