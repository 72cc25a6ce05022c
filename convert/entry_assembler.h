// EntryAssembler: turns an address book into CSV records.
//
// Every three lines of the book form one entry and become one record:
// the first line less its line end, a comma, the second line likewise, a
// comma, and the third line whole. A first or second line that is empty
// gives a column of one space. A trailing group of one or two lines is not
// a whole entry and is dropped. Lines of any length are kept whole, and every
// byte other than the two dropped line ends is copied unchanged.
//
// Memory: one record buffer, which grows only when an entry's first two lines
// do not fit in it, so it is bounded by the longest entry, not by the book.
#pragma once

#include <cstddef>
#include <vector>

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
  static constexpr std::size_t kInitialRecordSize = 4096;

  EntryAssembler();

  // Reads `book` to its end and writes one record per whole entry to `csv`.
  // Neither opens nor closes the streams, and does not flush `csv`.
  [[nodiscard]] ConvertResult convertEntries(TextReader& book, TextWriter& csv);

 private:
  // Reads one whole line into the record at `used` and turns it into a column
  // followed by a comma. kEnd and kError leave `used` unchanged.
  [[nodiscard]] ReadStatus appendColumn(TextReader& book, std::size_t& used);
  // Copies the third line to `csv` behind the record's first `used` bytes.
  [[nodiscard]] ReadStatus writeLastColumn(TextReader& book, TextWriter& csv,
                                           std::size_t used);
  // Makes room for at least one more line piece behind `used` bytes.
  void reserveBehind(std::size_t used);

  std::vector<char> record_;
};

}  // namespace kavro
