// SPDX-License-Identifier: MIT
// createCsvNeverTheBook(): the one rule that keeps the book from being
// emptied, the allow-list of what may hold a CSV, and whether the CSV kept
// what was written.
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

// What the existing file `csv`, of `kind`, holds, against the book's first
// bytes.
CsvCreation byContent(HostFile& csv, FileKind kind, std::string_view book_start) {
  if (kind != FileKind::kRegular) return CsvCreation::kCreated;  // holds no text to lose
  switch (compareWithBookStart(csv, book_start)) {
    case TextMatch::kDiffers:
      return CsvCreation::kCreated;
    case TextMatch::kAgrees:
      return CsvCreation::kIsTheBook;
    case TextMatch::kCannotTell:
      return CsvCreation::kCannotTell;
    case TextMatch::kUnreadable:
      break;  // such as a file that may be written but not read
  }
  return CsvCreation::kCannotCreate;
}

}  // namespace

TextMatch compareWithBookStart(HostFile& csv, std::string_view book_start) {
  if (!csv.canReadAt()) return TextMatch::kUnreadable;
  const std::optional<std::uint64_t> size = csv.sizeAtOpen();
  if (!size) return TextMatch::kCannotTell;
  // At least a byte, also against an empty book: the file must read as its
  // size says.
  const std::size_t wanted = std::max<std::size_t>(book_start.size(), 1);
  constexpr std::size_t kPiece = 16 * 1024;
  char piece[kPiece];
  std::size_t offset = 0;
  while (offset < wanted) {
    const ReadResult got = csv.readAt(offset, piece, std::min(kPiece, wanted - offset));
    if (got.failed) return TextMatch::kCannotTell;
    if (got.count == 0) {
      if (offset < *size) return TextMatch::kCannotTell;  // short of its size
      break;
    }
    if (book_start.size() < offset + got.count ||
        std::memcmp(piece, book_start.data() + offset, got.count) != 0) {
      return TextMatch::kDiffers;
    }
    offset += got.count;
  }
  if (offset > 0) return TextMatch::kAgrees;
  return csv.sizeIsCurrent() ? TextMatch::kDiffers : TextMatch::kCannotTell;
}

bool csvHoldsWhatWasWritten(const HostFile& csv, std::uint64_t written) {
  switch (csv.kind()) {
    case FileKind::kPipe:
    case FileKind::kCharacterDevice:
      return true;  // keeps nothing to look at
    case FileKind::kRegular: {
      const std::optional<std::uint64_t> size = csv.sizeNow();
      return size.has_value() && *size >= written;
    }
    case FileKind::kNone:
    case FileKind::kDirectory:
    case FileKind::kOther:
      break;
  }
  return false;
}

CsvCreation createCsvNeverTheBook(HostFile& csv, std::string_view name, const HostFile& book,
                                  std::string_view book_start) {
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
    verdict = byContent(csv, opened, book_start);
  }
  // Always emptied: a size the host reports may be a stale cache's.
  if (verdict == CsvCreation::kCreated && !csv.emptyIfRegularFile()) {
    verdict = CsvCreation::kCannotCreate;
  }
  if (verdict != CsvCreation::kCreated) (void)csv.close();  // nothing was written
  return verdict;
}

}  // namespace kavro
