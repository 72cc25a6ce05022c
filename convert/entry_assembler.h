// SPDX-License-Identifier: MIT
// EntryAssembler: turns an address book into CSV records.
//
// A fixed number of the book's lines form one entry and become one record,
// each line a column, as kRecordShape (record_shape.h) says: how many lines,
// what an empty one becomes, the joiner and the record's end. A trailing
// group short of a whole entry is dropped. Lines of any length are kept
// whole, and every byte but the line ends is copied unchanged.
//
// Speed: each block of the book is translated straight into the CSV writer's
// buffer (textio/block_translator.h), where RecordBuilder makes records of it in
// place (record_builder.h); so each byte is scanned and copied once.
//
// Memory stays the same whatever the book holds: an entry longer than the
// CSV buffer goes on as long_entry.h says.
#pragma once

#include <cstddef>

#include "convert/record_shape.h"
#include "scan/scan_path.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace kavro {

enum class ConvertResult {
  kDone,         // every whole entry was handed to the writer
  kReadError,    // the book could not be read to its end
  kWriteError,   // the writer failed; the rest of the book was not read
  kOutOfMemory,  // an entry outgrew the memory that could be had
};

// The assembler of records of one shape (record_shape.h). Its loop is in
// block_loop.h: the tool's own shape is made in entry_assembler.cpp, tests
// make others.
template <const RecordShape& Shape>
class EntryAssemblerFor {
 public:
  // The most CSV a byte of the book gives (record_shape.h): the CSV buffer
  // and the look-ahead's scratch room are sized from it.
  static constexpr std::size_t kMaxOutputPerInputByte = records::mostOutputPerInputByte(Shape);

  // The CSV buffer that holds a whole block's output behind an unfinished
  // entry as long as that output, for books read in blocks of `block_size`.
  static constexpr std::size_t csvBufferSizeFor(std::size_t block_size) {
    return 2 * kMaxOutputPerInputByte * block_size;
  }
  // The CSV buffer for books read in TextReader's own blocks.
  static constexpr std::size_t kCsvBufferSize = csvBufferSizeFor(TextReader::kBlockSize);

  // Translates on `path`, which this processor must have.
  explicit EntryAssemblerFor(ScanPath path = pickScanPath()) : path_(path) {}

  // Reads `book` to its end and writes one record per whole entry to `csv`.
  // Neither opens nor closes the streams, and does not flush `csv`.
  [[nodiscard]] ConvertResult convertEntries(TextReader& book, TextWriter& csv);

 private:
  ScanPath path_;
};

// The tool's own records, of kRecordShape; the most CSV a byte of the book
// gives (records::mostOutputPerInputByte) sizes the CSV buffer.
using EntryAssembler = EntryAssemblerFor<kRecordShape>;
extern template class EntryAssemblerFor<kRecordShape>;

}  // namespace kavro
