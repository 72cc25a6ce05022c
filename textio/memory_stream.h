// In-memory byte sources and sinks, for tests, the fuzzer and the benchmark.
//
// MemorySource hands out its bytes in pieces of at most `chunk` bytes, so a
// caller can show that where reads fall changes nothing; it can also fail
// after a given number of bytes. MemorySink collects everything written to it
// and can refuse writes once it holds a given number of bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "textio/byte_stream.h"

namespace kavro {

class MemorySource final : public ByteSource {
 public:
  static constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();

  explicit MemorySource(std::string_view data, std::size_t chunk = 4096,
                        std::size_t fail_after = kNoFailure)
      : data_(data), chunk_(chunk == 0 ? 1 : chunk), fail_after_(fail_after) {}

  [[nodiscard]] ReadResult readSome(char* buffer, std::size_t capacity) override {
    if (offset_ >= fail_after_) return {0, true};
    std::size_t limit = std::min({capacity, chunk_, data_.size() - offset_,
                                  fail_after_ - offset_});
    std::memcpy(buffer, data_.data() + offset_, limit);
    offset_ += limit;
    return {limit, false};
  }

 private:
  std::string_view data_;
  std::size_t chunk_;
  std::size_t fail_after_;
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

  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::size_t capacity_;
  std::string bytes_;
};

}  // namespace kavro
