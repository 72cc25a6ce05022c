// SPDX-License-Identifier: MIT
// createCsvNeverTheBook(): creates the CSV file by the name the user typed,
// never emptying the address book it is to be made from, and never writing
// to what cannot hold a CSV.
//
// What may hold a CSV is an allow-list: a regular file, a pipe, FIFO or
// socket (not standard input's own, which the tool would fill itself), and
// on POSIX a character device (a terminal, /dev/null). A block device, a disk
// or volume, a folder, a Windows stream or a type the host cannot tell is
// refused, before it is opened for writing where its name shows it.
//
// The book is kept by two rules. Its identity: a name that denotes it, as the
// host tells it, is refused before it is opened for writing, which on an
// overlay would already copy the book up. And the bytes themselves: an
// existing regular file is emptied only once its bytes, read from its start,
// differ from the book's. Any alias of the book shows the book's bytes,
// whatever a network or FUSE file system says of its inode, size or time; a
// CSV made earlier from the book differs within its first record. A file
// that holds the book's own text, or that the book's text begins, is left as
// it is. When either cannot be read, nothing is changed.
#pragma once

#include <string_view>

#include "host/host_file.h"

namespace kavro {

enum class CsvCreation {
  kCreated,         // `csv` holds the file, open for writing and empty
  kCannotCreate,    // no such folder, no permission, no file that can hold a CSV...
  kIsTheBook,       // the name denotes the book, or a file holding its text: nothing changed
  kCannotReadBook,  // the book could not be read to compare: nothing changed
};

// Opens `csv`, which holds nothing, as the CSV file `name`; `book` is the
// open book. Unless the result is kCreated, `csv` holds nothing again.
[[nodiscard]] CsvCreation createCsvNeverTheBook(HostFile& csv, std::string_view name,
                                                HostFile& book);

// What reading two regular files side by side from their first bytes found.
enum class TextMatch { kDiffers, kAgrees, kFirstUnreadable, kSecondUnreadable };

// Compares `first` and `second` from their own first bytes until they differ
// or the shorter ends. They agree when that end came after at least one byte
// that both hold; an empty file agrees with none.
[[nodiscard]] TextMatch compareFromStart(HostFile& first, HostFile& second);

}  // namespace kavro
