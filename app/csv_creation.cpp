// SPDX-License-Identifier: MIT
// createCsvNeverTheBook(): the one rule that keeps the book from being emptied.
#include "app/csv_creation.h"

#include <string>

#include "host/host_file.h"

namespace kavro {

CsvCreation createCsvNeverTheBook(TextWriter& csv, std::string_view name,
                                  const FileIdentity& book) {
  switch (csv.create(name)) {
    case CreateResult::kCreatedNew:
      return CsvCreation::kCreated;
    case CreateResult::kCannotCreate: {
      // A NUL would cut the name short here and might name the book.
      if (name.find('\0') != std::string_view::npos) return CsvCreation::kCannotCreate;
      // Say so when the file that cannot be written is the book.
      const std::string path(name);
      return compareIdentities(HostFile::identityOf(path.c_str()), book) == Sameness::kSame
                 ? CsvCreation::kIsTheBook
                 : CsvCreation::kCannotCreate;
    }
    case CreateResult::kOpenedExisting:
      break;
  }
  if (compareIdentities(csv.file().identity(), book) != Sameness::kDifferent) {
    (void)csv.close();  // nothing was written
    return CsvCreation::kIsTheBook;
  }
  if (!csv.emptyExisting()) {
    (void)csv.close();
    return CsvCreation::kCannotCreate;
  }
  return CsvCreation::kCreated;
}

}  // namespace kavro
