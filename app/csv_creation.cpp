// SPDX-License-Identifier: MIT
// createCsvNeverTheBook(): the one rule that keeps the book from being emptied.
#include "app/csv_creation.h"

namespace kavro {

CsvCreation createCsvNeverTheBook(HostFile& csv, std::string_view name, const HostFile& book) {
  // Also says so when the book is a file that cannot be written. A name with
  // a NUL byte names no file, and so has no identity either.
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
  // Both looked at now, one right after the other: a book that changes
  // meanwhile has the least time to look like another file.
  if (compareIdentities(csv.identity(), book.identity()) != Sameness::kDifferent) {
    (void)csv.close();  // nothing was written
    return CsvCreation::kIsTheBook;
  }
  if (!csv.emptyIfRegularFile()) {
    (void)csv.close();
    return CsvCreation::kCannotCreate;
  }
  return CsvCreation::kCreated;
}

}  // namespace kavro
