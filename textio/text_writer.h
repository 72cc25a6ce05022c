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
  static constexpr std::size_t kBufferSize = 64 * 1024;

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

  // Hands everything buffered to the output; false if any write has failed.
  [[nodiscard]] bool flush();
  // Flushes, then releases a created file; false if anything was lost.
  [[nodiscard]] bool close();

  bool failed() const { return failed_; }

 private:
  void append(const char* bytes, std::size_t count);
  void drain();

  HostFile file_;
  ByteSink* sink_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace kavro
