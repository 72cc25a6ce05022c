// SPDX-License-Identifier: MIT
// createCsvNeverTheBook(): the one rule that keeps the book from being
// emptied, and the allow-list of what may hold a CSV.
#include "app/csv_creation.h"

#include <algorithm>
#include <cstring>

#include "host/file_identity.h"

namespace kavro {
namespace {

// The allow-list. Windows has a character device in every folder (NUL, CON,
// PRN, COM1..., up to Windows 10 under any extension: nul.csv), reached by a
// name typed by chance, which would swallow, show or print the CSV while the
// tool reported success.
bool canHoldCsv(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular:
    case FileKind::kPipe:
      return true;
    case FileKind::kCharacterDevice:
#ifdef _WIN32
      return false;
#else
      return true;
#endif
    case FileKind::kNone:
    case FileKind::kDirectory:
    case FileKind::kOther:
      return false;
  }
  return false;
}

// Standard input's own pipe, FIFO or socket: the CSV would go to the tool's
// own input, and a large one would fill it and wait for ever.
bool isStandardInputsPipe(const HostFile& csv, FileKind kind) {
  return kind == FileKind::kPipe &&
         compareIds(csv.identity(), HostFile::standardInputIdentity()) == Sameness::kSame;
}

// Reads up to `capacity` bytes at `offset`, fewer only at the end.
ReadResult readUpTo(HostFile& file, std::uint64_t offset, char* buffer, std::size_t capacity) {
  std::size_t got = 0;
  while (got < capacity) {
    const ReadResult some = file.readAt(offset + got, buffer + got, capacity - got);
    if (some.failed) return some;
    if (some.count == 0) break;
    got += some.count;
  }
  return {got, false};
}

// What the existing file `csv`, of `kind`, holds, against the book, by its
// bytes.
CsvCreation byContent(HostFile& csv, FileKind kind, HostFile& book) {
  if (kind != FileKind::kRegular || book.kind() != FileKind::kRegular) {
    return CsvCreation::kCreated;  // no alias of a pipe or device is a regular file
  }
  switch (compareFromStart(book, csv)) {
    case TextMatch::kDiffers:
      return CsvCreation::kCreated;
    case TextMatch::kAgrees:
      return CsvCreation::kIsTheBook;
    case TextMatch::kFirstUnreadable:
      return CsvCreation::kCannotReadBook;
    case TextMatch::kSecondUnreadable:
      break;  // such as a file that may be written but not read
  }
  return CsvCreation::kCannotCreate;
}

}  // namespace

TextMatch compareFromStart(HostFile& first, HostFile& second) {
  // Small: a file that is not the book differs within its first bytes.
  constexpr std::size_t kPiece = 16 * 1024;
  char mine[kPiece];
  char theirs[kPiece];
  std::uint64_t offset = 0;
  for (;;) {
    const ReadResult a = readUpTo(first, offset, mine, kPiece);
    if (a.failed) return TextMatch::kFirstUnreadable;
    const ReadResult b = readUpTo(second, offset, theirs, std::max<std::size_t>(a.count, 1));
    if (b.failed) return TextMatch::kSecondUnreadable;
    const std::size_t both = std::min(a.count, b.count);
    if (both == 0) return offset > 0 ? TextMatch::kAgrees : TextMatch::kDiffers;
    if (std::memcmp(mine, theirs, both) != 0) return TextMatch::kDiffers;
    offset += both;
    if (both < kPiece) return TextMatch::kAgrees;  // the shorter has ended
  }
}

CsvCreation createCsvNeverTheBook(HostFile& csv, std::string_view name, HostFile& book) {
  const FileKind named = HostFile::kindOf(name);
  if (named != FileKind::kNone && !canHoldCsv(named)) return CsvCreation::kCannotCreate;
  // Before opening for writing: on an overlay that would copy a lower book
  // up. The identity also takes a file on another volume with the book's
  // size and time of last write for the book, which alone catches an alias
  // whose bytes cannot be read; and it says so when the book is a file that
  // cannot be written. A name with a NUL byte has no identity.
  if (compareIdentities(HostFile::identityOf(name), book.identity()) == Sameness::kSame) {
    return CsvCreation::kIsTheBook;
  }
  switch (csv.openForWriting(name)) {
    case HostFile::WriteOpen::kCreatedNew:
      return CsvCreation::kCreated;
    case HostFile::WriteOpen::kFailed:
      return CsvCreation::kCannotCreate;
    case HostFile::WriteOpen::kOpenedExisting:
      break;
  }
  // What was opened, looked at again, once: the name may have changed
  // meanwhile.
  const FileKind opened = csv.kind();
  // A pipe is no alias of a regular book, even where the host gives the pipe
  // no identity to compare (a Windows named pipe).
  const bool pipe_beside_file = opened == FileKind::kPipe && book.kind() == FileKind::kRegular;
  CsvCreation verdict = CsvCreation::kCreated;
  if (!canHoldCsv(opened) || isStandardInputsPipe(csv, opened)) {
    verdict = CsvCreation::kCannotCreate;
  } else if (!pipe_beside_file &&
             compareIdentities(csv.identity(), book.identity()) != Sameness::kDifferent) {
    verdict = CsvCreation::kIsTheBook;
  } else {
    verdict = byContent(csv, opened, book);
  }
  // Always emptied: a size the host reports may be a stale cache's.
  if (verdict == CsvCreation::kCreated && !csv.emptyIfRegularFile()) {
    verdict = CsvCreation::kCannotCreate;
  }
  if (verdict != CsvCreation::kCreated) (void)csv.close();  // nothing was written
  return verdict;
}

}  // namespace kavro
