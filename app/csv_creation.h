// SPDX-License-Identifier: MIT
// createCsvNeverTheBook(): creates the CSV file by the name the user typed,
// never emptying the address book it is to be made from, and never writing
// to what cannot hold a CSV.
//
// What may hold a CSV is an allow-list: a regular file, a pipe or FIFO (not
// standard input's own, which the tool would fill itself), and on POSIX a
// character device (a terminal, /dev/null). A block device, a disk or volume,
// a folder, a Windows stream or a type the host cannot tell is refused,
// before it is opened for writing where its name shows it.
//
// The book is kept by two rules. Its identity: a name that denotes it, as the
// host tells it, is refused before it is opened for writing, which on an
// overlay would already copy the book up. And the bytes themselves: an
// existing regular file is emptied only once its bytes, read from its start,
// are seen to differ from the book's bytes as the conversion reads them: its
// first block, already read (the whole book when shorter: the only bytes of a
// pipe there are), then on through the book's own checked reads where it can
// be read again. Any alias of the book, or a copy of what a pipe brings, shows
// those bytes, whatever its file system says of its inode, size or time; a
// CSV made earlier from the book differs within its first record. A file
// that begins with the book's first bytes, or with which they begin, is left
// as it is; so is one that holds them where the names read before them end
// (the file standard input came from, under another name). A book on a
// block device may lie anywhere in a file (a loop device's backing file, at
// an offset): no existing file that is not empty is emptied for it. And the
// name the book was opened by is asked again: a book replaced since (saved
// by rename) is still the book.
//
// Each fact is had, or nothing is changed: a read that fails, or that ends
// short of the size the file system gave, cannot tell; nor can a file that
// reads empty where its size could not be asked afresh (host_file.h:
// sizeIsCurrent()).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_file.h"

namespace kavro {

enum class CsvCreation {
  kCreated,       // `csv` holds the file, open for writing and empty
  kCannotCreate,  // no such folder, no permission, no file that can hold a CSV...
  kIsTheBook,     // the name denotes the book, or a file holding its text: nothing changed
  kCannotTell,    // whether it holds the book's text could not be told: nothing changed
};

// What the conversion has of the book when the CSV is to be made.
struct BookSeen {
  const HostFile& file;    // the open book
  std::string_view name;   // as typed
  std::string_view start;  // its first bytes as read: its first block, the whole book when shorter
  // Where those bytes stand in the file they came from: after the names, for
  // standard input's own file or pipe (book/book_source.h: origin()).
  std::uint64_t origin = 0;
  // The book read again at an offset from its start, past `start`, where it
  // can be (its checked reads); nothing for a pipe.
  ByteSource* rest = nullptr;
  // Its size and time of last write when it was opened: a book written to
  // since may differ from a copy of it only for that.
  FileIdentity::Stamp stamp_at_open = {};
};

// Opens `csv`, which holds nothing, as the CSV file `name`, by the rules
// above. Unless the result is kCreated, `csv` holds nothing again.
[[nodiscard]] CsvCreation createCsvNeverTheBook(HostFile& csv, std::string_view name,
                                                const BookSeen& book);

// What reading the existing regular file `csv` found, against the book's
// first bytes: read from the file's start, and from the book's origin in the
// file it came from, as an alias of that file would hold them.
enum class TextMatch {
  kDiffers,     // a byte differs, or one of them is empty (and known to be)
  kAgrees,      // one begins with the other, and they share at least a byte
  kCannotTell,  // a read failed or ended short of the size, or empty is not known
  kUnreadable,  // opened without read access
};
[[nodiscard]] TextMatch compareWithBook(HostFile& csv, const BookSeen& book);

// Whether the CSV, once `written` bytes went to it, holds them all: a file
// system may take writes and keep fewer (/proc/self/comm keeps 15 bytes). A
// pipe or a device does; a file whose kind or size cannot be had is not
// known to.
[[nodiscard]] bool csvHoldsWhatWasWritten(const HostFile& csv, std::uint64_t written);

}  // namespace kavro
