// EntryAssembler: turns an address book into CSV records.
//
// Every three lines of the book form one entry and become one record:
// the first line less its line end, a comma, the second line likewise, a
// comma, and the third line whole. A first or second line that is empty
// gives a column of one space. A trailing group of one or two lines is not
// a whole entry and is dropped. Lines of any length are kept whole, and every
// byte other than the two dropped line ends is copied unchanged.
//
// Speed: the reader translates each block of the book straight into the
// writer's buffer, a chunk of bytes at a time, and the assembler only acts at
// line ends; so each byte is scanned and copied once. Memory: an unfinished
// entry waits, uncommitted, in the writer's buffer, which grows only for an
// entry longer than itself; memory is bounded by the longest entry, never by
// the book.
#pragma once

#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace kavro {

enum class ConvertResult {
  kDone,        // every whole entry was handed to the writer
  kReadError,   // the book could not be read to its end
  kWriteError,  // the writer failed; the rest of the book was not read
};

class EntryAssembler {
 public:
  // Reads `book` to its end and writes one record per whole entry to `csv`.
  // Neither opens nor closes the streams, and does not flush `csv`.
  [[nodiscard]] ConvertResult convertEntries(TextReader& book, TextWriter& csv);
};

}  // namespace kavro
