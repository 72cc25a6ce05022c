// SPDX-License-Identifier: MIT
// BookSource: the address book as the conversion reads it. The rules about
// where the book starts and when it has changed under the tool live here,
// once, the same on every host, over the facts and primitives the host gives
// (HostFile; memory in tests):
//
// - Standard input's own pipe, FIFO or socket named as the book is read
//   through standard input itself (openBook()).
// - A book that is standard input's own file, where standard input can be
//   positioned and the book read at an offset (a file, a block device), is
//   read from where standard input stands: what follows the names already
//   read from it, not those names again. Offsets of readAt() count from there.
//   Its identity alone does not decide it (a volume may give two files one
//   identity): the file's bytes just before where standard input stands must
//   be the bytes read there, else the book is read from its own start.
// - Where standard input can be positioned and whether the book is its file
//   cannot be told, the book cannot be read: read from the wrong place, its
//   CSV would hold the names. So too a regular book whose size when opened,
//   or a book whose kind, the host cannot say. Every read then fails, and the
//   dialogue's first read says so before the CSV is touched.
// - A book that ends short of its size when opened, or of bytes already seen
//   of it by a read at an offset, has lost its end under the tool: that end
//   is a failed read, not the book's end. One that grows is read to its new
//   end. A regular book that reads empty, when its size could not be asked
//   afresh (a network file system's cache may say 0), is not known to be
//   empty: that end too is a failed read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/byte_stream.h"
#include "host/file_identity.h"
#include "host/host_file.h"

namespace kavro {

// What the host says of the open book and of standard input.
struct BookFacts {
  FileKind kind = FileKind::kNone;  // kNone: the host could not say
  FileIdentity identity;
  std::optional<std::uint64_t> size_at_open;  // a regular book's
  bool size_is_current = false;               // size_at_open is the file's own, not a cache's
  FileIdentity standard_input;
  std::optional<std::uint64_t> standard_input_at;  // where it stands, when it can be positioned
  // The last bytes read from standard input, up to where it stands, and how
  // many were read in all.
  std::string_view standard_input_read;
  std::uint64_t standard_input_read_count = 0;
};

// Opens the book `name` in `book`, which holds nothing: standard input's own
// pipe through a copy of standard input, anything else by its name. False
// when there is no such file to read.
[[nodiscard]] bool openBook(HostFile& book, std::string_view name);

// The facts about the open `book`, asked of the host now; what was read from
// standard input (the names: its last bytes, and how many in all) is kept
// as it is.
[[nodiscard]] BookFacts factsOf(const HostFile& book, std::string_view standard_input_read,
                                std::uint64_t standard_input_read_count);

class BookSource final : public ByteSource {
 public:
  // Reads `file`, which must outlive it and stands at its first byte, by the
  // rules above.
  BookSource(ByteSource& file, const BookFacts& facts);
  BookSource(const BookSource&) = delete;
  BookSource& operator=(const BookSource&) = delete;

  [[nodiscard]] ReadResult readSome(char* buffer, std::size_t capacity) override;
  [[nodiscard]] bool canReadAt() const override { return readable_ && file_.canReadAt(); }
  [[nodiscard]] ReadResult readAt(std::uint64_t offset, char* buffer,
                                  std::size_t capacity) override;

  // Where the book's first byte stands in the file it came from: after the
  // names, when it is standard input's own file or pipe (a pipe fed from a
  // file holding both); 0 otherwise.
  [[nodiscard]] std::uint64_t origin() const { return origin_; }

 private:
  // What a read that found `count` bytes at `offset` (from the book's start)
  // means: none short of what the book is known to hold is a failure.
  [[nodiscard]] ReadResult checked(ReadResult got, std::uint64_t offset) const;
  // Whether the `read` bytes stand in the file just before `at`: the
  // evidence that the file is the one they were read from.
  enum class Evidence { kAgrees, kDiffers, kUnreadable };
  [[nodiscard]] Evidence readBefore(std::uint64_t at, std::string_view read);

  ByteSource& file_;
  bool readable_ = true;     // false: every read fails
  bool positioned_ = false;  // read through readAt(), from start_ on
  std::uint64_t start_ = 0;  // the book's first byte in its file, where read at an offset
  std::uint64_t origin_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t known_end_ = 0;  // from the start: the size at open, or further where seen
  bool empty_is_known_ = true;   // an end at the start is the book's own
};

}  // namespace kavro
