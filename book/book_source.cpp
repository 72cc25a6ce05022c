// SPDX-License-Identifier: MIT
// BookSource: where the book starts, and a book that loses its end.
#include "book/book_source.h"

#include <algorithm>
#include <cstring>

namespace kavro {
namespace {

// Whether `name` is standard input's own pipe, FIFO or socket (/dev/stdin,
// or a FIFO's own name): opened again, a FIFO whose writer has gone would
// wait for a new one for ever, and a socket would not open at all.
bool namesStandardInputsPipe(std::string_view name) {
  return HostFile::standardInputKind() == FileKind::kPipe &&
         HostFile::kindOf(name) == FileKind::kPipe &&
         compareIds(HostFile::identityOf(name), HostFile::standardInputIdentity()) ==
             Sameness::kSame;
}

}  // namespace

bool openBook(HostFile& book, std::string_view name) {
  if (namesStandardInputsPipe(name)) return book.openStandardInputCopy();
  return book.openForReading(name);
}

BookFacts factsOf(const HostFile& book, std::string_view standard_input_read,
                  std::uint64_t standard_input_read_count) {
  return {book.kind(),
          book.identity(),
          book.sizeAtOpen(),
          book.sizeIsCurrent(),
          HostFile::standardInputIdentity(),
          HostFile::standardInputPosition(),
          standard_input_read,
          standard_input_read_count};
}

BookSource::BookSource(ByteSource& file, const BookFacts& facts) : file_(file) {
  const bool sized = facts.kind != FileKind::kRegular || facts.size_at_open.has_value();
  readable_ = facts.kind != FileKind::kNone && sized;
  // Only a standard input that can be positioned has a place to start from;
  // a pipe or a terminal is read as it comes, wherever it is named.
  if (readable_ && facts.standard_input_at && facts.kind != FileKind::kPipe && file_.canReadAt()) {
    switch (compareIds(facts.identity, facts.standard_input)) {
      case Sameness::kSame:
        switch (readBefore(*facts.standard_input_at, facts.standard_input_read)) {
          case Evidence::kAgrees:
            positioned_ = true;
            start_ = *facts.standard_input_at;
            break;
          case Evidence::kDiffers:
            break;  // another file that the host names alike: read from its own start
          case Evidence::kUnreadable:
            readable_ = false;
            break;
        }
        break;
      case Sameness::kUnknown:
        readable_ = false;
        break;
      case Sameness::kDifferent:
        break;
    }
  }
  const std::uint64_t size = facts.size_at_open.value_or(0);
  known_end_ = size > start_ ? size - start_ : 0;
  const bool standard_inputs_pipe =
      facts.kind == FileKind::kPipe &&
      compareIds(facts.identity, facts.standard_input) == Sameness::kSame;
  origin_ = positioned_ ? start_ : standard_inputs_pipe ? facts.standard_input_read_count : 0;
  empty_is_known_ = facts.kind != FileKind::kRegular || facts.size_is_current;
}

BookSource::Evidence BookSource::readBefore(std::uint64_t at, std::string_view read) {
  // Only the bytes that can stand before `at` in the file are compared; with
  // none (standard input at the file's start) it is read from there anyway.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(read.size(), at));
  read.remove_prefix(read.size() - count);
  char piece[256];
  for (std::size_t done = 0; done < count;) {
    const ReadResult got =
        file_.readAt(at - count + done, piece, std::min(sizeof piece, count - done));
    if (got.failed || got.count == 0) return Evidence::kUnreadable;  // short of what stood there
    if (std::memcmp(piece, read.data() + done, got.count) != 0) return Evidence::kDiffers;
    done += got.count;
  }
  return Evidence::kAgrees;
}

ReadResult BookSource::checked(ReadResult got, std::uint64_t offset) const {
  if (got.failed) return got;
  const bool lost = offset < known_end_ || (offset == 0 && !empty_is_known_);
  return {got.count, got.count == 0 && lost};
}

ReadResult BookSource::readSome(char* buffer, std::size_t capacity) {
  if (!readable_) return {0, true};
  const ReadResult got = checked(positioned_ ? file_.readAt(start_ + position_, buffer, capacity)
                                             : file_.readSome(buffer, capacity),
                                 position_);
  position_ += got.count;
  return got;
}

ReadResult BookSource::readAt(std::uint64_t offset, char* buffer, std::size_t capacity) {
  if (!canReadAt()) return {0, true};
  const ReadResult got = checked(file_.readAt(start_ + offset, buffer, capacity), offset);
  known_end_ = std::max(known_end_, offset + got.count);
  return got;
}

}  // namespace kavro
