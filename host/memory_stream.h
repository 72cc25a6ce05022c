// SPDX-License-Identifier: MIT
// In-memory byte sources and sinks, for tests, the fuzzer and the benchmark.
//
// MemorySource hands out its bytes in reads of at most a given size, or of
// sizes that follow a repeating pattern, so a caller can show that where reads
// fall changes nothing; it can also fail after a given number of bytes, and
// hand out a line at a time, as a console does.
// MemorySink collects everything written to it and can refuse writes once it
// holds a given number of bytes. Each behaves like a pipe unless told to
// behave like a regular file: a source that can be read again at an offset, a
// sink that can be cut back.
//
// Where they stand for a file, they behave as HostFile does: a read again at
// an offset can fail, a file can lose its end (whether that is an error is
// BookSource's rule, book/book_source.h), and a cut-back past the end extends
// the file with zeros, as ftruncate() does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/byte_stream.h"

namespace kavro {

class MemorySource final : public ByteSource {
 public:
  static constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();

  explicit MemorySource(std::string_view data, std::size_t read_size = 4096,
                        std::size_t fail_after = kNoFailure)
      : MemorySource(data, std::vector<std::size_t>{read_size}, fail_after) {}
  // Reads of read_sizes[0], read_sizes[1]... in turn, again from the first
  // after the last; readAt() takes its turn among them. No sizes: as much as
  // is asked for.
  MemorySource(std::string_view data, std::vector<std::size_t> read_sizes,
               std::size_t fail_after = kNoFailure)
      : data_(data), read_sizes_(std::move(read_sizes)), fail_after_(fail_after) {}

  [[nodiscard]] ReadResult readSome(char* buffer, std::size_t capacity) override {
    if (offset_ >= fail_after_) return {0, true};
    if (offset_ >= ends_at_) return {0, false};
    std::size_t limit =
        std::min({nextReadSize(capacity), std::min(ends_at_, data_.size()) - offset_,
                  fail_after_ - offset_});
    if (line_at_a_time_) {
      const void* lf = std::memchr(data_.data() + offset_, '\n', limit);
      if (lf != nullptr) limit = static_cast<const char*>(lf) - (data_.data() + offset_) + 1;
    }
    std::memcpy(buffer, data_.data() + offset_, limit);
    offset_ += limit;
    return {limit, false};
  }

  // readSome() ends at `size`, as a file cut short once readAt() had seen it
  // whole; readAt() still sees it whole.
  void endEarlyAt(std::size_t size) { ends_at_ = size; }
  // readAt() fails for reads from `offset` on, as a read error of the host's
  // would; it delivers the bytes before it.
  void failReadsAtFrom(std::size_t offset) { read_at_fails_from_ = offset; }

  // A read goes no further than the end of a line, as at a console in line
  // mode; so a reader may ask for any number of bytes without taking more
  // than a line.
  void setLineAtATime(bool line_at_a_time) { line_at_a_time_ = line_at_a_time; }
  [[nodiscard]] std::size_t lineSafeReadSize() const override {
    return line_at_a_time_ ? std::numeric_limits<std::size_t>::max() : 1;
  }

  void setRereadable(bool rereadable) { rereadable_ = rereadable; }
  [[nodiscard]] bool canReadAt() const override { return rereadable_; }
  [[nodiscard]] ReadResult readAt(std::uint64_t offset, char* buffer,
                                  std::size_t capacity) override {
    if (!rereadable_ || offset > data_.size() || offset >= read_at_fails_from_) return {0, true};
    // Counted in 64 bits, where offsets are, then within `capacity`.
    const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(
        {nextReadSize(capacity), data_.size() - offset, read_at_fails_from_ - offset}));
    std::memcpy(buffer, data_.data() + offset, limit);
    return {limit, false};
  }

 private:
  std::size_t nextReadSize(std::size_t capacity) {
    if (read_sizes_.empty()) return capacity;
    const std::size_t size = read_sizes_[turn_++ % read_sizes_.size()];
    return std::min(capacity, size == 0 ? 1 : size);
  }

  bool rereadable_ = false;
  bool line_at_a_time_ = false;
  std::string_view data_;
  std::vector<std::size_t> read_sizes_;
  std::size_t turn_ = 0;
  std::size_t fail_after_;
  std::size_t ends_at_ = kNoFailure;
  std::size_t read_at_fails_from_ = kNoFailure;
  std::size_t offset_ = 0;
};

class MemorySink final : public ByteSink {
 public:
  static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

  explicit MemorySink(std::size_t capacity = kUnlimited) : capacity_(capacity) {}

  [[nodiscard]] bool writeAll(const char* bytes, std::size_t count) override {
    std::size_t room = capacity_ - bytes_.size();
    bytes_.append(bytes, std::min(count, room));
    return count <= room;
  }

  void setCutBackable(bool cut_backable) { cut_backable_ = cut_backable; }
  [[nodiscard]] bool canCutBack() const override { return cut_backable_; }
  // Past the end, as ftruncate() does: the sink grows, with zeros.
  [[nodiscard]] bool cutBack(std::uint64_t length) override {
    if (!cut_backable_) return false;
    bytes_.resize(length, '\0');
    return true;
  }

  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  bool cut_backable_ = false;
  std::size_t capacity_;
  std::string bytes_;
};

}  // namespace kavro
