// SPDX-License-Identifier: MIT
// createCsvNeverTheBook(): creates the CSV file by the name the user typed,
// never emptying the address book it is to be made from.
//
// A name that denotes the book is refused before it is opened for writing,
// which on an overlay would already copy the book up. A file that did not
// exist is new, so it cannot be the book. An existing file is emptied only
// once it is known to be another file than the book, as the two are right
// after it was opened; when that cannot be known, it is left as it is.
#pragma once

#include <string_view>

#include "host/file_identity.h"
#include "host/host_file.h"

namespace kavro {

enum class CsvCreation {
  kCreated,       // `csv` holds the file, open for writing and empty
  kCannotCreate,  // no such folder, no permission, a NUL in the name...
  kIsTheBook,     // the name denotes the book, or may: nothing was changed
};

// Opens `csv`, which holds nothing, as the CSV file `name`; `book` is the
// open book. Unless the result is kCreated, `csv` holds nothing again.
[[nodiscard]] CsvCreation createCsvNeverTheBook(HostFile& csv, std::string_view name,
                                                const HostFile& book);

}  // namespace kavro
