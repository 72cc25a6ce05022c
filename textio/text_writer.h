// TextWriter: writes DOS text to a file, standard output or any ByteSink.
//
// Every LF is written as CR LF; every other byte, CR and NUL included, as it
// is. Output is collected in a buffer of kBufferSize bytes and handed on when
// the buffer is full, on flush() and on close().
//
// Errors are sticky: after the first failed write the writer drops further
// output, failed() turns true, and flush() and close() report false.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "textio/byte_stream.h"
#include "textio/host_file.h"

namespace kavro {

class TextReader;

enum class CreateResult {
  kCreated,
  kCannotCreate,      // no such folder, no permission, a NUL in the name...
  kSameFileAsInput,   // the name denotes the file being read: left untouched
};

class TextWriter {
 public:
  // Room for the worst case of a 128 KiB block of input built in place (each
  // byte doubled) behind an unfinished entry, so that only very long entries
  // make the buffer grow.
  static constexpr std::size_t kBufferSize = 512 * 1024;
  static constexpr std::string_view kLineEnd = "\r\n";
  // Bytes past a reserved area that a caller's wide store may scribble on.
  static constexpr std::size_t kScanSlack = 32;

  // A writer with no output: every write fails until create() succeeds.
  TextWriter();
  // A writer over `sink`, which must outlive it.
  explicit TextWriter(ByteSink& sink);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();

  // Opens `name` for writing, creating it if needed. Only once it is known
  // not to be the file that `input` reads is an existing regular file
  // emptied; otherwise nothing is created or changed.
  [[nodiscard]] CreateResult create(std::string_view name, const TextReader& input);

  void write(std::string_view text);
  // Writes `text` and then a line end.
  void writeLine(std::string_view text);

  // Output built in place, for callers that produce final bytes themselves
  // (line ends as kLineEnd). reserve() returns where the output goes on:
  // first the `kept` bytes that the caller put there earlier and has not
  // committed (moved along if the buffer had to be emptied or grown), then
  // room for `more` bytes and kScanSlack bytes of slack. commit() makes the
  // first `count` bytes from there part of the output; uncommitted bytes are
  // never written, so they can be abandoned.
  [[nodiscard]] char* reserve(std::size_t kept, std::size_t more);
  void commit(std::size_t count) { used_ += count; }

  // Hands everything buffered to the output; false if any write has failed.
  [[nodiscard]] bool flush();
  // Flushes, then releases a created file; false if anything was lost.
  [[nodiscard]] bool close();

  bool failed() const { return failed_; }

 private:
  // Writes `text`, which holds no LF, as it is.
  void writeUnbroken(std::string_view text);
  void endLine() { writeUnbroken(kLineEnd); }
  void append(const char* bytes, std::size_t count);
  void drain();

  HostFile file_;
  ByteSink* sink_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = kBufferSize;  // grows only for reserve()
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace kavro
