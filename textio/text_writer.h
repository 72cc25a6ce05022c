// SPDX-License-Identifier: MIT
// TextWriter: writes DOS text to a ByteSink that it borrows (a file the
// caller opened and will close, standard output, memory in tests).
//
// Every LF is written as CR LF; every other byte, CR and NUL included, as it
// is. Output is collected in a buffer (kBufferSize bytes unless the maker
// says otherwise) and handed on when the buffer is full, on flush() and when
// the writer is destroyed.
//
// A writer has two states. It starts good. After the first write or cut-back
// that fails it is failed, for good: it drops further output, failed() is
// true and flush() reports false. Nothing else changes its state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "host/byte_stream.h"
#include "scan/common.h"
#include "textio/dos_bytes.h"

namespace kavro {

class TextWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr std::string_view kLineEnd = dos::kLineEnd;
  // Bytes past a reserved area that a caller's wide store may scribble on.
  static constexpr std::size_t kScanSlack = scan::kSlack;
  // A chunk stored where the reserved room ends, on either scanning path,
  // must stay inside the buffer.
  static_assert(kScanSlack >= scan::kWideChunkSize);

  // A writer over `sink`, which must outlive it and is written from where it
  // stands. `buffer_size` (> 0) is how much it collects before handing it on.
  explicit TextWriter(ByteSink& sink, std::size_t buffer_size = kBufferSize);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Hands on what is buffered; whoever needs to know that it arrived calls
  // flush() first.
  ~TextWriter();

  void write(std::string_view text);
  // Writes `text` and then a line end.
  void writeLine(std::string_view text);

  // Output built in place, for callers that produce final bytes themselves
  // (line ends as kLineEnd). reserve() returns where the output goes on:
  // first the `kept` bytes that the caller put there earlier and has not
  // committed (moved along if the buffer had to be emptied or grown), then
  // room for `more` bytes and kScanSlack bytes of slack. The buffer grows
  // only when `kept + more` exceeds capacity(); if memory for that cannot be
  // had, reserve() returns nullptr and nothing changes. commit() makes the
  // first `count` bytes from there part of the output; uncommitted bytes are
  // never written, so they can be abandoned.
  [[nodiscard]] char* reserve(std::size_t kept, std::size_t more);
  void commit(std::size_t count) { used_ += count; }
  std::size_t capacity() const { return capacity_; }
  // How many bytes have been committed since the output began.
  std::uint64_t position() const { return handed_on_ + used_; }

  // Whether cutBack() works on this output.
  [[nodiscard]] bool canCutBack() const { return sink_.canCutBack(); }
  // Hands on what is committed, then drops all output past its first
  // `length` bytes; uncommitted bytes are abandoned. False if that failed.
  // After a write error it still cuts back, to no more than was written
  // whole, so that what failed leaves nothing half-written past `length`.
  [[nodiscard]] bool cutBack(std::uint64_t length);

  // Hands everything buffered to the output; false if the writer has failed.
  [[nodiscard]] bool flush();

  // True once a write or a cut-back has failed.
  bool failed() const { return failed_; }

 private:
  // Writes `text`, which holds no LF, as it is.
  void writeUnbroken(std::string_view text);
  void endLine() { writeUnbroken(kLineEnd); }
  void append(const char* bytes, std::size_t count);
  void drain();

  ByteSink& sink_;
  std::size_t capacity_;  // grows only for reserve()
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t handed_on_ = 0;  // bytes given to the sink
  bool failed_ = false;
};

}  // namespace kavro
