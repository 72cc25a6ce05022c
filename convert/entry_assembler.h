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
// line ends; so each byte is scanned and copied once.
//
// Memory stays the same whatever the book holds. An unfinished entry waits,
// uncommitted, in the writer's buffer; one that outgrows it is streamed on
// once it is known to end well, or in a way that can be undone:
// - a book that can be read again is looked ahead in for the entry's line
//   ends; when they are there the entry streams, and when they are not,
//   nothing more of the book would be written and the conversion ends;
// - otherwise, a CSV that can be cut back takes the entry as it comes, and is
//   cut back to the last whole record if the book ends first;
// - only when neither can be done (a pipe to a pipe) does the buffer grow
//   with the entry.
#pragma once

#include <cstddef>

#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace kavro {

enum class ConvertResult {
  kDone,         // every whole entry was handed to the writer
  kReadError,    // the book could not be read to its end
  kWriteError,   // the writer failed; the rest of the book was not read
  kOutOfMemory,  // an entry outgrew the memory that could be had
};

class EntryAssembler {
 public:
  // A byte of the book gives at most two bytes of CSV: a line end becomes a
  // comma after a space, or CR LF; any other byte itself or nothing.
  static constexpr std::size_t kMaxOutputPerInputByte = 2;

  // The CSV buffer that holds a whole block's output behind an unfinished
  // entry as long as that output, for books read in blocks of `block_size`.
  static constexpr std::size_t csvBufferSizeFor(std::size_t block_size) {
    return 2 * kMaxOutputPerInputByte * block_size;
  }

  // Reads `book` to its end and writes one record per whole entry to `csv`.
  // Neither opens nor closes the streams, and does not flush `csv`.
  [[nodiscard]] ConvertResult convertEntries(TextReader& book, TextWriter& csv);
};

static_assert(TextWriter::kBufferSize >= EntryAssembler::csvBufferSizeFor(TextReader::kBlockSize),
              "the CSV buffer must hold a block's output behind an unfinished entry");

}  // namespace kavro
