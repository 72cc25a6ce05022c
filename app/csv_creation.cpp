// SPDX-License-Identifier: MIT
// createCsvNeverTheBook(): the one rule that keeps the book from being emptied.
#include "app/csv_creation.h"

namespace kavro {

CsvCreation createCsvNeverTheBook(HostFile& csv, std::string_view name, const FileIdentity& book) {
  switch (csv.openForWriting(name)) {
    case HostFile::WriteOpen::kCreatedNew:
      return CsvCreation::kCreated;
    case HostFile::WriteOpen::kFailed:
      // Say so when the file that cannot be written is the book. A name
      // with a NUL byte names no file, and so has no identity either.
      return compareIdentities(HostFile::identityOf(name), book) == Sameness::kSame
                 ? CsvCreation::kIsTheBook
                 : CsvCreation::kCannotCreate;
    case HostFile::WriteOpen::kOpenedExisting:
      break;
  }
  if (compareIdentities(csv.identity(), book) != Sameness::kDifferent) {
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
