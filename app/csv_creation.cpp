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

// Past the book's first block, which `csv` held whole from `offset` on: the
// book read again from `from` on, by its checked reads, against the CSV, until
// they differ or either ends. A CSV made earlier from a book whose first line
// is longer than a block differs only there.
TextMatch compareOn(HostFile& csv, std::uint64_t offset, std::uint64_t size, std::uint64_t from,
                    ByteSource& rest) {
  constexpr std::size_t kPiece = 16 * 1024;
  char theirs[kPiece];
  char mine[kPiece];
  for (std::uint64_t at = from;;) {
    const ReadResult book = rest.readAt(at, theirs, kPiece);
    if (book.failed) return TextMatch::kCannotTell;
    if (book.count == 0) return TextMatch::kAgrees;  // the CSV holds the whole book
    std::size_t got = 0;
    while (got < book.count) {
      const ReadResult some = csv.readAt(offset + at + got, mine + got, book.count - got);
      if (some.failed) return TextMatch::kCannotTell;
      if (some.count == 0) break;
      got += some.count;
    }
    if (got < book.count && offset + at + got < size) return TextMatch::kCannotTell;
    if (std::memcmp(mine, theirs, got) != 0) return TextMatch::kDiffers;
    if (got < book.count) return TextMatch::kAgrees;  // the CSV ended: the book's start
    at += book.count;
  }
}

// Whether `csv` read from `offset` holds `start` up to where either ends.
// An empty file agrees with nothing, where it is known to be empty.
TextMatch compareAt(HostFile& csv, std::uint64_t offset, std::uint64_t size, std::string_view start,
                    ByteSource* rest) {
  // At least a byte, also against an empty book: the file must read as its
  // size says.
  const std::size_t wanted = std::max<std::size_t>(start.size(), 1);
  constexpr std::size_t kPiece = 16 * 1024;
  char piece[kPiece];
  std::size_t done = 0;
  while (done < wanted) {
    const ReadResult got = csv.readAt(offset + done, piece, std::min(kPiece, wanted - done));
    if (got.failed) return TextMatch::kCannotTell;
    if (got.count == 0) {
      if (offset + done < size) return TextMatch::kCannotTell;  // short of its size
      break;
    }
    if (start.size() < done + got.count ||
        std::memcmp(piece, start.data() + done, got.count) != 0) {
      return TextMatch::kDiffers;
    }
    done += got.count;
  }
  if (done == 0) {
    return offset > 0 || csv.sizeIsCurrent() ? TextMatch::kDiffers : TextMatch::kCannotTell;
  }
  if (done < start.size() || rest == nullptr) return TextMatch::kAgrees;
  return compareOn(csv, offset, size, start.size(), *rest);
}

// Against the file the book's name denotes now, where that is another file
// than the one opened (the book saved anew by rename while the tool waited
// for the second name), from both their starts, as far as a block: the CSV
// may be that file through another mount, whose identity differs.
TextMatch compareWithBookNamedNow(HostFile& csv, const BookSeen& book) {
  const FileIdentity now = HostFile::identityOf(book.name);
  if (!now.stamp.known || compareIds(now, book.file.identity()) != Sameness::kDifferent) {
    return TextMatch::kDiffers;  // no regular file there, or the one read
  }
  HostFile named_now;
  if (!named_now.openForReading(book.name) || !named_now.sizeAtOpen()) {
    return TextMatch::kCannotTell;
  }
  const std::uint64_t limit = std::max<std::uint64_t>(book.start.size(), 1);
  const std::uint64_t named_size = *named_now.sizeAtOpen();
  const std::uint64_t csv_size = csv.sizeAtOpen().value_or(0);
  char piece[16 * 1024];
  for (std::uint64_t offset = 0; offset < limit;) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, limit - offset));
    const ReadResult got = named_now.readAt(offset, piece, wanted);
    if (got.failed || (got.count == 0 && offset < named_size)) return TextMatch::kCannotTell;
    if (got.count == 0) return offset > 0 ? TextMatch::kAgrees : TextMatch::kDiffers;
    if (offset >= csv_size && offset > 0) return TextMatch::kAgrees;  // the CSV, its start
    const TextMatch match = compareAt(csv, offset, csv_size, {piece, got.count}, nullptr);
    if (match != TextMatch::kAgrees) return match;
    offset += got.count;
  }
  return TextMatch::kAgrees;
}

// What the existing file `csv`, of `kind`, holds, against the book.
CsvCreation byContent(HostFile& csv, FileKind kind, const BookSeen& book) {
  if (kind != FileKind::kRegular) return CsvCreation::kCreated;  // holds no text to lose
  TextMatch match = compareWithBook(csv, book);
  if (match == TextMatch::kDiffers) match = compareWithBookNamedNow(csv, book);
  switch (match) {
    case TextMatch::kDiffers:
      break;
    case TextMatch::kAgrees:
      return CsvCreation::kIsTheBook;
    case TextMatch::kCannotTell:
      return CsvCreation::kCannotTell;
    case TextMatch::kUnreadable:
      return CsvCreation::kCannotCreate;  // such as a file that may be written but not read
  }
  // A block device's bytes may stand anywhere in a file that backs it.
  const bool empty = csv.sizeAtOpen() == std::optional<std::uint64_t>(0);
  if (book.file.kind() == FileKind::kOther && !empty) return CsvCreation::kCannotTell;
  return CsvCreation::kCreated;
}

// Whether the file `named` is, as the host tells it now, the regular file
// that the book's name denotes now: a book saved anew by rename while the
// tool waited for the second name is no longer the file it opened.
bool isWhatTheBooksNameDenotes(const FileIdentity& named, std::string_view book_name) {
  const FileIdentity now = HostFile::identityOf(book_name);
  return now.stamp.known && compareIdentities(named, now) == Sameness::kSame;
}

// Whether the file `named` holds the volume the book lies on: the image of
// a disk mounted from a file.
bool holdsTheBooksVolume(const FileIdentity& named, const BookSeen& book) {
  return compareIds(named, HostFile::volumeBackingFile(book.file.identity())) == Sameness::kSame;
}

}  // namespace

TextMatch compareWithBook(HostFile& csv, const BookSeen& book) {
  if (!csv.canReadAt()) return TextMatch::kUnreadable;
  const std::optional<std::uint64_t> size = csv.sizeAtOpen();
  if (!size) return TextMatch::kCannotTell;
  TextMatch match = compareAt(csv, 0, *size, book.start, book.rest);
  if (match == TextMatch::kDiffers && book.origin > 0) {
    match = compareAt(csv, book.origin, *size, book.start, book.rest);
  }
  // Bytes read again may be bytes written since: a difference is evidence
  // only from a book that is as it was when opened.
  if (match == TextMatch::kDiffers && book.rest != nullptr &&
      !(book.file.identity().stamp == book.stamp_at_open)) {
    return TextMatch::kCannotTell;
  }
  return match;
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

CsvCreation createCsvNeverTheBook(HostFile& csv, std::string_view name, const BookSeen& book) {
  const FileKind named = HostFile::kindOf(name);
  if (named != FileKind::kNone && !canHoldCsv(named)) return CsvCreation::kCannotCreate;
  // Before opening for writing: on an overlay that would copy a lower book
  // up. The identity also takes a file on another volume with the book's
  // size and time of last write for the book, which alone catches an alias
  // whose bytes cannot be read; and it says so when the book is a file that
  // cannot be written. A name with a NUL byte has no identity.
  const FileIdentity named_identity = HostFile::identityOf(name);
  if (compareIdentities(named_identity, book.file.identity()) == Sameness::kSame ||
      isWhatTheBooksNameDenotes(named_identity, book.name) ||
      holdsTheBooksVolume(named_identity, book)) {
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
  const bool pipe_beside_file = opened == FileKind::kPipe && book.file.kind() == FileKind::kRegular;
  CsvCreation verdict = CsvCreation::kCreated;
  if (!canHoldCsv(opened) || isStandardInputsPipe(csv, opened)) {
    verdict = CsvCreation::kCannotCreate;
  } else if (!pipe_beside_file &&
             (compareIdentities(csv.identity(), book.file.identity()) != Sameness::kDifferent ||
              holdsTheBooksVolume(csv.identity(), book))) {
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
